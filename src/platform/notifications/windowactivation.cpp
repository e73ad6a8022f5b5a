#include "platform/notifications/windowactivation.h"

#include <QWindow>

namespace quendel {

void activateWindow(QWindow *window, const QString &activationToken)
{
    if (!window)
        return;
    // Qt's Wayland integration takes the token from this variable when a window asks to be
    // activated, and clears it once used.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace quendel
