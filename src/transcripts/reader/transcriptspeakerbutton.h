#pragma once

#include "transcripts/reader/transcriptrowdocumentview.h"
#include "ui/design/palette.h"

#include <QAbstractButton>
#include <QPointer>
#include <optional>

namespace quendel {

class TranscriptRowDocumentView;

/// The speaker's colour dot and name. A press that moves more than 3 px becomes a selection across
/// rows that includes speaker names; a press released inside without such a move is a click.
class TranscriptSpeakerButton : public QAbstractButton {
    Q_OBJECT
public:
    /// Movement beyond which a press turns into a selection drag.
    static constexpr qreal dragThreshold = 3;

    explicit TranscriptSpeakerButton(QWidget *parent = nullptr);

    DynamicColor tint() const { return m_tint; }
    void setTint(DynamicColor tint);
    bool isSelectionHighlighted() const { return m_selectionHighlighted; }
    void setSelectionHighlighted(bool highlighted);
    TranscriptRowDocumentView *selectionDocument() const { return m_document; }
    void setSelectionDocument(TranscriptRowDocumentView *document) { m_document = document; }

    QSize sizeHint() const override { return {120, 16}; }
    /// The natural width of `name` in the speaker name font, measured once per name.
    static qreal nameWidth(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DynamicColor m_tint;
    bool m_selectionHighlighted = false;
    QPointer<TranscriptRowDocumentView> m_document;
    std::optional<QPointF> m_pressGlobal;
    Qt::KeyboardModifiers m_pressModifiers;
    bool m_didDragSelection = false;
};

} // namespace quendel
