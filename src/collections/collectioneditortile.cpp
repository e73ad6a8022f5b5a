/*
 * Draws and holds one choice of the collection editor as a button of fixed size. The two factories
 * share the private constructor and differ in what they fill in: a symbol or a colour, and
 * `paintEvent` takes an empty symbol to mean a swatch. The tile does not choose itself when
 * clicked; its owner reacts to `clicked` and calls `setChosen`, which repaints.
 */
#include "collections/collectioneditortile.h"

#include "ui/design/focusring.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel {

CollectionEditorTile::CollectionEditorTile(QString value, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_value(std::move(value))
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
    // The accent edge marks the chosen tile: the keyboard's ring is drawn inside it, by the tile.
    setProperty(FocusRing::ownRingProperty, true);
    setToolTip(label);
    setAccessibleName(label);
    // The choice lives in `m_chosen`, so a click must not toggle a checked state of the button's
    // own.
    setCheckable(false);
    // Colours are read from the theme at each paint, so a repaint is enough to follow a change.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

CollectionEditorTile *CollectionEditorTile::icon(const QString &value, const QString &label, const QString &symbol,
                                                 QWidget *parent)
{
    auto *tile = new CollectionEditorTile(value, label, parent);
    tile->m_symbol = symbol;
    return tile;
}

CollectionEditorTile *CollectionEditorTile::swatch(const QString &value, const QString &label, const QColor &color,
                                                   QWidget *parent)
{
    auto *tile = new CollectionEditorTile(value, label, parent);
    tile->m_swatch = color;
    return tile;
}

void CollectionEditorTile::setChosen(bool chosen)
{
    if (chosen == m_chosen)
        return;
    m_chosen = chosen;
    update();
}

void CollectionEditorTile::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in from each edge: the 2 pixel accent line is centred on this path, so on a 36
    // pixel tile it covers 0 to 2 and 34 to 36 and is not cut off.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(frame, 8, 8);
    const QColor accent = theme.color(palette::workspaceAccentColor);
    if (m_symbol.isEmpty()) {
        QColor tint = m_swatch;
        tint.setAlphaF(0.14f);
        painter.fillPath(shape, tint);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_swatch);
        painter.drawEllipse(QRectF(rect()).center(), 9, 9);
    } else {
        QColor background = palette().color(QPalette::Button);
        background.setAlphaF(0.82f);
        painter.fillPath(shape, background);
        symbols::paint(painter, QRectF(rect()), m_symbol,
                       m_chosen ? accent : theme.color(palette::workspacePrimaryTextColor), 16);
    }
    if (m_chosen) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }
    if (FocusRing::showsOn(this)) {
        painter.setPen(QPen(accent, 1, Qt::DotLine));
        // For a swatch that is not chosen, the brush still holds its colour here and would fill
        // the whole ring.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 6, 6);
    }
}

} // namespace quendel
