/*
 * Draws a search button by hand and measures it with the same fonts and paddings that it paints
 * with. The size hints and paintEvent share the constants below, so a change to the order or gaps
 * of glyph, text and shortcut has to be made in both. Clicking and the pressed state come from
 * QAbstractButton.
 */
#include "ui/navigation/workspacesearchtrigger.h"

#include "core/localizedtext.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>

namespace quendel {

namespace {

constexpr int sidePadding = 12;
constexpr int spacing = 12;
constexpr int glyphSize = 15;

QColor fillColor()
{
    return Theme::shared().isDark() ? QColor(40, 43, 54) : QColor::fromRgbF(0.94f, 0.945f, 0.96f);
}

} // namespace

WorkspaceSearchTrigger::WorkspaceSearchTrigger(QWidget *parent)
    : QAbstractButton(parent)
{
    setText(localizedText(QStringLiteral("workspace.search_anything.short"), QStringLiteral("Search anything")));
    setAccessibleName(text());
    setToolTip(text() + QStringLiteral(" (") + shortcutText() + QLatin1Char(')'));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are read while painting, so a theme change needs no more than a repaint.
    connect(&Theme::shared(), &Theme::changed, this, qOverload<>(&QWidget::update));
}

QString WorkspaceSearchTrigger::shortcutText() const
{
    return QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText);
}

QSize WorkspaceSearchTrigger::sizeHint() const
{
    const int textWidth = QFontMetrics(Theme::uiFont(13)).horizontalAdvance(text());
    const int shortcutWidth = QFontMetrics(Theme::uiFont(12)).horizontalAdvance(shortcutText());
    return {2 * sidePadding + glyphSize + textWidth + shortcutWidth + 2 * spacing, fixedHeight};
}

QSize WorkspaceSearchTrigger::minimumSizeHint() const
{
    // Room for the glyph and its padding alone, 39 wide: a narrow layout may squeeze the text
    // away.
    return {2 * sidePadding + glyphSize, fixedHeight};
}

void WorkspaceSearchTrigger::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.75 : 1.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    const QColor colour = Theme::shared().color(palette::workspaceSecondaryTextColor);
    const QRect content = rect().adjusted(sidePadding, 0, -sidePadding, 0);
    symbols::paint(painter, QRectF(content.left(), (fixedHeight - glyphSize) / 2.0, glyphSize, glyphSize),
                   QStringLiteral("magnifyingglass"), colour, glyphSize);
    painter.setPen(colour);
    const QFont shortcutFont = Theme::uiFont(12);
    const int shortcutWidth = QFontMetrics(shortcutFont).horizontalAdvance(shortcutText());
    painter.setFont(shortcutFont);
    // QRect::right() is the last pixel inside, hence the extra 1. At width 200 the content spans
    // 12 to 187, and a 40 wide shortcut is drawn from 147 to 187.
    painter.drawText(QRect(content.right() - shortcutWidth, 0, shortcutWidth + 1, fixedHeight), Qt::AlignCenter, shortcutText());
    const QFont textFont = Theme::uiFont(13);
    painter.setFont(textFont);
    // In that same case the text starts at 39 and gets 176 - 15 - 40 - 24 = 97 pixels; longer text
    // is elided.
    const QRect textRect(content.left() + glyphSize + spacing, 0,
                         content.width() - glyphSize - shortcutWidth - 2 * spacing, fixedHeight);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(textFont).elidedText(text(), Qt::ElideRight, textRect.width()));
}

} // namespace quendel
