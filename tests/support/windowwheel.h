#pragma once

#include <QPoint>

class QWidget;

namespace quendel::test {

/// Turns the wheel `notches` steps (positive: towards the user, down the page) with the pointer
/// over `control` (its centre, or `at` in its coordinates), as a mouse does: the pointer moves
/// there, and the wheel goes to the widget the window's hit testing finds, as an event from the
/// desktop, so Qt hands it to the parents when the receiver leaves it. Returns that widget.
QWidget *wheelInWindow(QWidget *control, int notches, QPoint at = QPoint(-1, -1));

} // namespace quendel::test
