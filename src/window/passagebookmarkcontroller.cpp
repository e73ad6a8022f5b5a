/*
 * Connects the bookmark list in the window state with QSettings and the reader's utterances. The
 * scope and the utterances are fetched through the window callbacks at each use, so the controller
 * keeps no view of its own and reload() has to be called when the view changes. Edits go to the
 * state first and then through save(), which does nothing without a key.
 */
#include "window/passagebookmarkcontroller.h"

#include "core/leadingcharacters.h"
#include "window/accountviewstate.h"

#include <QSettings>

namespace quendel {

PassageBookmarkController::PassageBookmarkController(AccountViewState &state, Window window)
    : m_state(state)
    , m_window(std::move(window))
{
}

const QList<TranscriptBookmark> &PassageBookmarkController::bookmarks() const
{
    return m_state.bookmarks();
}

std::optional<QString> PassageBookmarkController::key() const
{
    return passageBookmarkKey(m_window.scope());
}

void PassageBookmarkController::reload()
{
    const PassageBookmarkScope scope = m_window.scope();
    const std::optional<QString> key = passageBookmarkKey(scope);
    // Clears the list, or the bookmarks of the view shown before would stay on screen.
    if (!key) {
        m_state.setBookmarks({});
        return;
    }
    QSettings settings;
    // Lists an earlier version stored under the dotted key stay readable until they are next saved.
    const QString readKey = settings.contains(*key) ? *key : *legacyPassageBookmarkKey(scope);
    m_state.setBookmarks(loadTranscriptBookmarks(readKey, m_window.passageUtterances(), settings));
}

void PassageBookmarkController::toggleBookmark(int index, int location, int length)
{
    const QList<TranscriptBookmark> toggled =
        toggledBookmarks(m_state.bookmarks(), m_window.passageUtterances(), index, location, length);
    // An index outside the utterances comes back as an unchanged list, which needs no write.
    if (toggled == m_state.bookmarks())
        return;
    m_state.setBookmarks(toggled);
    save(toggled);
}

void PassageBookmarkController::navigateToBookmark(const TranscriptBookmark &bookmark)
{
    // A bookmark of length 0 leaves the range unset, so the request names the utterance as a
    // whole.
    TranscriptPassage passage{bookmark.index, std::nullopt};
    if (bookmark.length >= 1)
        passage.range = TextRange{bookmark.location, bookmark.length};
    m_state.setPassageNavigation(TranscriptNavigationRequest::to(passage));
}

void PassageBookmarkController::clearPassageBookmarks()
{
    m_state.setBookmarks({});
    // Saving the empty list also removes the legacy key, from which reload() could otherwise bring
    // the old bookmarks back.
    save({});
}

QList<PassageBookmarkMenuRow> PassageBookmarkController::menuRows() const
{
    const QList<TranscriptUtterance> utterances = m_window.passageUtterances();
    QList<PassageBookmarkMenuRow> rows;
    for (const TranscriptBookmark &bookmark : m_state.bookmarks()) {
        // The index was set against an earlier list of utterances and may lie beyond this one.
        // Such a bookmark gets no row but stays in the state.
        if (bookmark.index < 0 || bookmark.index >= utterances.size())
            continue;
        rows.append({bookmark.id(), leadingCharacters(utterances[bookmark.index].text, menuTitleLength), bookmark});
    }
    return rows;
}

bool PassageBookmarkController::hasPassages() const
{
    return !m_window.passageUtterances().isEmpty();
}

void PassageBookmarkController::save(const QList<TranscriptBookmark> &bookmarks)
{
    // Taken once, so that the key written and the legacy key removed belong to the same view.
    const PassageBookmarkScope scope = m_window.scope();
    const std::optional<QString> key = passageBookmarkKey(scope);
    if (!key)
        return;
    QSettings settings;
    saveTranscriptBookmarks(bookmarks, *key, settings);
    settings.remove(*legacyPassageBookmarkKey(scope));
}

} // namespace quendel
