#pragma once

#include <QPoint>
#include <optional>

class QWindow;

namespace quendel {

/// Where the X server shows the top-level `window`'s client area, in Qt's coordinates: nothing off
/// X or before the window exists. Qt learns a window's place from the window manager's notices
/// and can keep a stale one when the manager is slow to place it. Asks the X server (one round
/// trip). Main thread.
std::optional<QPoint> placedWindowPosition(const QWindow &window);

} // namespace quendel
