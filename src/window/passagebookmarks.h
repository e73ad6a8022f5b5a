#pragma once

#include "window/transcriptbookmark.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// What names one reader view's bookmark list: who reads, in which workspace, which transcript,
/// in which language and layout.
struct PassageBookmarkScope {
    std::optional<QString> userUUID;
    std::optional<QString> workspaceUUID;
    std::optional<QString> transcriptUUID;
    /// The shown translation's language; none for the original.
    std::optional<QString> translationCode;
    /// Speaker rows rather than plain text.
    bool statements = false;
};

/// "quendel.passageBookmarks.U.W.T.<language>.<form>", or none while the user, the workspace or
/// the transcript is unknown (then nothing is loaded or saved). Parts are used as they are.
std::optional<QString> passageBookmarkKey(const PassageBookmarkScope &scope);

/// The key an earlier version wrote for the same list, each part followed by "." (so it ends with a
/// dot); read only while the current key holds nothing, and removed by the next save.
std::optional<QString> legacyPassageBookmarkKey(const PassageBookmarkScope &scope);

/// `bookmarks` after the reader toggled a passage of utterance `index` (length 0: the whole
/// utterance, which matches every bookmark of it). A match is removed; otherwise a new bookmark is
/// added and the list sorted by index, then location, stably. An index outside `utterances`
/// leaves the list as it is.
QList<TranscriptBookmark> toggledBookmarks(QList<TranscriptBookmark> bookmarks,
                                           const QList<TranscriptUtterance> &utterances, int index, int location,
                                           int length);

} // namespace quendel
