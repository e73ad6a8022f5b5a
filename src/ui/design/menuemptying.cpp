/*
 * Detaches every action, then schedules deletion of just those submenus and items whose parent is
 * this menu; others survive.
 */
#include "ui/design/menuemptying.h"

#include <QAction>
#include <QMenu>

namespace quendel {

void emptyMenu(QMenu &menu)
{
    for (QAction *item : menu.actions()) {
        menu.removeAction(item);
        if (QMenu *submenu = item->menu(); submenu && submenu->parent() == &menu)
            submenu->deleteLater();
        else if (item->parent() == &menu)
            item->deleteLater();
    }
}

} // namespace quendel
