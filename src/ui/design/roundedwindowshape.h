#pragma once

class QWidget;

namespace quendel {

/// Gives a window without the window manager's frame its rounded outline. With a compositor the
/// window's own translucent corners do it; without one they would show black, so the window is cut
/// to the shape instead. Call again whenever the window is resized.
void applyRoundedWindowShape(QWidget &window, double radius);

} // namespace quendel
