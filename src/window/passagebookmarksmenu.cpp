/*
 * Builds the bookmarks submenu from the controller's current list and routes its items back to the
 * controller. The items are a snapshot, so the submenu has to be filled again after the bookmarks
 * change.
 */
#include "window/passagebookmarksmenu.h"

#include "core/localizedtext.h"
#include "ui/design/mnemonicsafe.h"
#include "window/passagebookmarkcontroller.h"

#include <QMenu>

namespace quendel {

void addPassageBookmarksMenu(QMenu &menu, PassageBookmarkController &bookmarks)
{
    // Clearing a menu leaves its submenus alive: the one made for the menu's last showing goes now.
    const QString name = QStringLiteral("PassageBookmarksMenu");
    // The search is limited to direct children, so a menu of the same name deeper down is left
    // alone; deleting null when there is none does nothing.
    delete menu.findChild<QMenu *>(name, Qt::FindDirectChildrenOnly);
    QMenu *submenu = menu.addMenu(localizedText(QStringLiteral("transcript.bookmarks"), QStringLiteral("Bookmarks")));
    submenu->setObjectName(name);
    submenu->menuAction()->setEnabled(bookmarks.hasPassages());
    fillPassageBookmarksMenu(*submenu, bookmarks);
}

void fillPassageBookmarksMenu(QMenu &submenu, PassageBookmarkController &bookmarks)
{
    submenu.clear();
    // Tests the full list, not the rows: when no bookmark fits the shown utterances, the clear
    // item is still offered.
    if (bookmarks.bookmarks().isEmpty()) {
        QAction *empty = submenu.addAction(
            localizedText(QStringLiteral("transcript.bookmarks.empty"), QStringLiteral("No bookmarked passages")));
        empty->setEnabled(false);
        return;
    }
    for (const PassageBookmarkMenuRow &row : bookmarks.menuRows()) {
        // The title is transcript text, in which QMenu would read an "&" as a shortcut marker.
        QAction *item = submenu.addAction(mnemonicSafe(row.title));
        item->setData(row.id);
        // The bookmark is captured by value because the row ends with the loop. The controller is
        // captured by reference and must outlive the submenu, whose destruction ends the
        // connection.
        QObject::connect(item, &QAction::triggered, &submenu,
                         [&bookmarks, bookmark = row.bookmark] { bookmarks.navigateToBookmark(bookmark); });
    }
    submenu.addSeparator();
    QAction *clear = submenu.addAction(
        localizedText(QStringLiteral("transcript.bookmarks.clear"), QStringLiteral("Clear passage bookmarks")));
    QObject::connect(clear, &QAction::triggered, &submenu, [&bookmarks] { bookmarks.clearPassageBookmarks(); });
}

} // namespace quendel
