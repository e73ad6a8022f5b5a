#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

class QComboBox;
class QMenu;
class QWidget;

namespace quendel::test {

/// Clicks `control` as a pointer would: the press and release go to the top-level window that shows
/// it, at the control's centre (or at `at`, in the control's coordinates), and the window's own hit
/// testing picks the receiver. A test fails when that hit lands outside the control, because another
/// widget covers it or hides it from the mouse. Returns the widget the window picked.
QWidget *clickInWindow(QWidget *control, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = {}, QPoint at = QPoint(-1, -1));

/// Clicks `control` (as `clickInWindow` does) where the click opens a menu, and hands that menu to
/// `choose` once it shows. A menu may run its own event loop from inside the click, so `choose` is
/// called from within it; returns whether it was called within ten seconds.
bool clickOpeningMenu(QWidget *control, const std::function<void(QMenu *)> &choose,
                      Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(-1, -1));

/// Chooses row `index` of `picker` as a pointer does: a click on the picker opens its list, a click
/// on the row chooses it; fails the test when the list does not open or close.
void clickToChoose(QComboBox *picker, int index);

/// The widget the top-level window of `control` would pick for a pointer at `at` in `control`'s
/// coordinates (its centre by default), following the window's hit testing.
QWidget *widgetHitAt(QWidget *control, QPoint at = QPoint(-1, -1));

} // namespace quendel::test
