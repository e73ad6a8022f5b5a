/*
 * Draws the close button of the settings header on top of QAbstractButton, which supplies the
 * press handling and the clicked signal. Entering and leaving only schedule a repaint; paintEvent
 * reads the hover and pressed state afresh each time, so no state is kept here.
 */
#include "settings/settingswindowclosebutton.h"

#include "core/localizedtext.h"
#include "settings/settingswindowcolors.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quendel {

SettingsWindowCloseButton::SettingsWindowCloseButton(QWidget *parent)
    : QAbstractButton(parent)
{
    const QString close = localizedText(QStringLiteral("settings.close"), QStringLiteral("Close"));
    setToolTip(close);
    setAccessibleName(close);
    setObjectName(QStringLiteral("settings-window-close"));
    // A virtual call in a constructor stays in this class, so the size is 30 by 28 even if a
    // subclass overrides sizeHint().
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
    // A click leaves the keyboard focus where it was, for example in a text field of the pane.
    setFocusPolicy(Qt::NoFocus);
}

void SettingsWindowCloseButton::paintEvent(QPaintEvent *)
{
    const Theme &theme = Theme::shared();
    const bool hovered = isHovered();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so it dims the fill and the glyph alike.
    if (isDown())
        painter.setOpacity(0.65);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, theme.color(settingswindowcolors::closeButtonFill, hovered ? 1.0 : 0.5));
    const QColor glyph =
        theme.color(hovered ? palette::workspacePrimaryTextColor : palette::workspaceSecondaryTextColor);
    symbols::paint(painter, QRectF(rect()), QStringLiteral("xmark"), glyph, 12);
}

void SettingsWindowCloseButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void SettingsWindowCloseButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace quendel
