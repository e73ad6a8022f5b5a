#pragma once

class QMenu;

namespace quendel {

/// Takes every item out of `menu` before it is filled again, its submenus too (which `QMenu::clear`
/// leaves alive), and deletes those the menu owns once control is back in the event loop: the item
/// whose click led here may still be running.
void emptyMenu(QMenu &menu);

} // namespace quendel
