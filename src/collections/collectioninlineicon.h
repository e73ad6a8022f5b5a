#pragma once

#include "api/models/transcriptcollection.h"
#include "platform/appearance/appearanceprovider.h"

#include <QColor>
#include <QWidget>

class QPainter;

namespace quendel {

/// The small coloured icon beside a collection's name: its symbol at 17 in a 20 by 20 frame, in
/// its palette colour (slate for an unknown one), which dark appearance lightens 30 % of the way
/// toward white in the OKLab space. Tooltip: the display name; accessible name "Collection: %@".
/// Painters of lists draw the same through `paint`.
class CollectionInlineIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 20;
    static constexpr qreal symbolSize = 17;

    explicit CollectionInlineIcon(TranscriptCollection collection, QWidget *parent = nullptr);

    const TranscriptCollection &collection() const { return m_collection; }
    void setCollection(TranscriptCollection collection);

    /// The colour the icon of `collection` is drawn in under `scheme`.
    static QColor color(const TranscriptCollection &collection, ColorScheme scheme);
    /// Draws the icon of `collection` centred in `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const TranscriptCollection &collection,
                      ColorScheme scheme);
    /// "Collection: <display name>".
    static QString accessibleText(const TranscriptCollection &collection);
    /// `color` moved `fraction` of the way toward white in the OKLab space.
    static QColor mixedTowardWhite(const QColor &color, double fraction);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void describe();

    TranscriptCollection m_collection;
};

} // namespace quendel
