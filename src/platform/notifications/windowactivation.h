#pragma once

#include <QString>

class QWindow;

namespace quendel {

/// Brings `window` to the front. `activationToken` is the token a notification service handed
/// out with the user's answer; on Wayland a compositor activates a window only with one, elsewhere
/// it is not needed.
void activateWindow(QWindow *window, const QString &activationToken);

} // namespace quendel
