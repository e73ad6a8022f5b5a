#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quendel {

/// One 36 by 36 tile of the collection editor's grids: an icon's symbol, or a palette colour's
/// swatch, on a rounded background (radius 8), outlined in the accent colour when chosen. Its
/// tooltip and accessible name are the icon's or colour's label.
class CollectionEditorTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 36;

    /// A tile of the icon grid drawing `symbol`.
    static CollectionEditorTile *icon(const QString &value, const QString &label, const QString &symbol,
                                      QWidget *parent = nullptr);
    /// A tile of the colour grid drawing `color`.
    static CollectionEditorTile *swatch(const QString &value, const QString &label, const QColor &color,
                                        QWidget *parent = nullptr);

    /// The stored value the tile chooses ("fa-folder", "slate").
    const QString &value() const { return m_value; }
    /// The colour of a swatch tile, the same in both appearances.
    const QColor &swatchColor() const { return m_swatch; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CollectionEditorTile(QString value, const QString &label, QWidget *parent);

    QString m_value;
    QString m_symbol;
    QColor m_swatch;
    bool m_chosen = false;
};

} // namespace quendel
