#pragma once

class QMenu;

namespace quendel {

class PassageBookmarkController;

/// Adds the "Bookmarks" submenu to `menu`: "No bookmarked passages" or one item per bookmark
/// (the start of its utterance) that goes to it, then "Clear passage bookmarks". Disabled while
/// the reader view has no passages. The items read the bookmarks when the submenu is made.
void addPassageBookmarksMenu(QMenu &menu, PassageBookmarkController &bookmarks);

/// Fills `submenu` (emptied first) with the items of the "Bookmarks" submenu.
void fillPassageBookmarksMenu(QMenu &submenu, PassageBookmarkController &bookmarks);

} // namespace quendel
