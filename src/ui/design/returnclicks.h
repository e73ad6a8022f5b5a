#pragma once

class QAbstractButton;
class QKeyEvent;

namespace quendel {

/// Return and Enter press a popover's row as a click does (a plain button takes only Space), so the
/// row the keyboard's ring marks is the one Return acts on. Returns whether `event` was such a key.
bool clickOnReturn(QAbstractButton &row, const QKeyEvent &event);

} // namespace quendel
