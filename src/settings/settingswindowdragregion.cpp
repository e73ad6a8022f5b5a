/*
 * Fills the free width of the settings header, paints the title there and hands a left press to
 * the window system as a window move.
 */
#include "settings/settingswindowdragregion.h"

#include "ui/design/theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace quendel {

SettingsWindowDragRegion::SettingsWindowDragRegion(QString title, QWidget *parent)
    : QWidget(parent)
    , m_title(std::move(title))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SettingsWindowDragRegion::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(Theme::uiFont(12, QFont::Medium));
    painter.setPen(Theme::shared().color(palette::workspaceSecondaryTextColor));
    painter.drawText(rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeading, m_title);
}

void SettingsWindowDragRegion::mousePressEvent(QMouseEvent *event)
{
    // The base class ignores other buttons, so those presses travel on to the parent widget.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // The native handle is null until the window has been created. Once started, the move is run
    // by the platform, so no mouse-move handling is needed here.
    if (QWindow *handle = window()->windowHandle())
        handle->startSystemMove();
    event->accept();
}

} // namespace quendel
