#pragma once

namespace quendel {

/// Whether the desktop composites windows, so that a window's transparent pixels show what lies
/// below: always off X (Wayland, offscreen); under X only while a compositing manager holds the
/// screen's "_NET_WM_CM_S0" selection. Asks the X server each time (the manager may come and go). Main thread.
bool isDesktopCompositing();

} // namespace quendel
