#pragma once

#include "window/passagebookmarks.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quendel {

class AccountViewState;

/// One entry of the Bookmarks menu: the bookmark and the start of its utterance's text.
struct PassageBookmarkMenuRow {
    QString id;
    QString title;
    TranscriptBookmark bookmark;
};

/// The passage bookmarks of the reader view on screen, kept in the window state's `bookmarks` and
/// stored in the standard settings under the view's key: reloading them when the view changes,
/// toggling a passage, going to one, clearing them all. Without a key (no user id, workspace or
/// detail) the list changes on screen only. Main thread.
class PassageBookmarkController {
public:
    /// What the bookmarks need of the window.
    struct Window {
        /// Who reads which transcript, in which language and layout.
        std::function<PassageBookmarkScope()> scope;
        /// The utterances bookmarks index (blank ones included).
        std::function<QList<TranscriptUtterance>()> passageUtterances;
    };

    /// Titles of the menu rows stop after this many characters as the reader sees them.
    static constexpr int menuTitleLength = 90;

    /// `state` must outlive this.
    PassageBookmarkController(AccountViewState &state, Window window);

    /// The list on screen, sorted by utterance, then location.
    const QList<TranscriptBookmark> &bookmarks() const;
    /// The shown view's settings key, or none.
    std::optional<QString> key() const;
    /// `bookmarks` = the stored list of the shown view that still fits its utterances.
    void reload();
    /// The rows' bookmark action: a passage of utterance `index` (length 0: the whole utterance).
    void toggleBookmark(int index, int location, int length);
    /// Scrolls the reader to the bookmark's passage and flashes it.
    void navigateToBookmark(const TranscriptBookmark &bookmark);
    void clearPassageBookmarks();
    /// One row per bookmark whose utterance is shown, in list order.
    QList<PassageBookmarkMenuRow> menuRows() const;
    /// The menu has something to show: the view has utterances.
    bool hasPassages() const;

private:
    void save(const QList<TranscriptBookmark> &bookmarks);

    AccountViewState &m_state;
    Window m_window;
};

} // namespace quendel
