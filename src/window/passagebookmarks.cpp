/*
 * Holds the rules for naming and toggling bookmark lists as functions without state or storage.
 * The caller loads, saves and displays the results.
 */
#include "window/passagebookmarks.h"

#include <algorithm>

namespace quendel {

std::optional<QString> passageBookmarkKey(const PassageBookmarkScope &scope)
{
    // An empty user id counts as unknown, just like a missing one.
    if (!scope.userUUID || scope.userUUID->isEmpty() || !scope.workspaceUUID || !scope.transcriptUUID)
        return std::nullopt;
    const QStringList parts{*scope.userUUID, *scope.workspaceUUID, *scope.transcriptUUID,
                            scope.translationCode.value_or(QStringLiteral("original")),
                            scope.statements ? QStringLiteral("statements") : QStringLiteral("text")};
    // User U, workspace W, transcript T, code "de" and statements on give
    // "quendel.passageBookmarks.U.W.T.de.statements".
    return QStringLiteral("quendel.passageBookmarks.") + parts.join(u'.');
}

std::optional<QString> legacyPassageBookmarkKey(const PassageBookmarkScope &scope)
{
    const std::optional<QString> key = passageBookmarkKey(scope);
    return key ? std::optional<QString>(*key + u'.') : std::nullopt;
}

QList<TranscriptBookmark> toggledBookmarks(QList<TranscriptBookmark> bookmarks,
                                           const QList<TranscriptUtterance> &utterances, int index, int location,
                                           int length)
{
    if (index < 0 || index >= utterances.size())
        return bookmarks;
    const auto matches = [&](const TranscriptBookmark &bookmark) {
        // With bookmarks of utterance 2 at location 0 length 5 and location 9 length 4, a toggle
        // of length 0 removes both, while a toggle of 0 and 5 removes the first alone.
        return bookmark.index == index && (length == 0 || (bookmark.location == location && bookmark.length == length));
    };
    if (std::any_of(bookmarks.cbegin(), bookmarks.cend(), matches)) {
        bookmarks.removeIf(matches);
        return bookmarks;
    }
    // A whole-utterance bookmark is stored at location 0 whatever location was passed, so it sorts
    // ahead of later passages of its utterance.
    bookmarks.append({index, utterances[index].start, length >= 1 ? location : 0, length});
    std::stable_sort(bookmarks.begin(), bookmarks.end(), [](const TranscriptBookmark &a, const TranscriptBookmark &b) {
        // On equal index and location the new bookmark, appended last, stays behind the older
        // ones.
        return std::pair(a.index, a.location) < std::pair(b.index, b.location);
    });
    return bookmarks;
}

} // namespace quendel
