// The bookmark list's key and what toggling a passage does to the list.

#include "window/passagebookmarks.h"

#include <gtest/gtest.h>

namespace quendel {
namespace {

TEST(PassageBookmarksTest, EachReaderViewHasItsOwnKeyAndNoneWhileSomethingIsUnknown)
{
    // User, workspace and transcript stay fixed, so the keys differ only by language and view.
    const auto scope = [](std::optional<QString> code, bool statements) {
        return PassageBookmarkScope{QStringLiteral("U"), QStringLiteral("W"), QStringLiteral("T"), code, statements};
    };
    EXPECT_EQ(passageBookmarkKey(scope(std::nullopt, false)), QStringLiteral("quendel.passageBookmarks.U.W.T.original.text"));
    EXPECT_EQ(passageBookmarkKey(scope(QStringLiteral("de"), true)), QStringLiteral("quendel.passageBookmarks.U.W.T.de.statements"));

    // Each check starts again from a complete scope, so exactly one part is missing at a time. An
    // empty user id counts as unknown, just as an unset workspace or transcript does.
    PassageBookmarkScope missing = scope(std::nullopt, false);
    missing.userUUID = QString();
    EXPECT_FALSE(passageBookmarkKey(missing));
    missing = scope(std::nullopt, false);
    missing.workspaceUUID.reset();
    EXPECT_FALSE(passageBookmarkKey(missing));
    missing = scope(std::nullopt, false);
    missing.transcriptUUID.reset();
    EXPECT_FALSE(passageBookmarkKey(missing));
}

TEST(PassageBookmarksTest, TogglingAddsInOrderAndAWholeUtteranceToggleRemovesAllItsBookmarks)
{
    // The second utterance has no start time, and its bookmark then carries none either.
    const QList<TranscriptUtterance> utterances{{QStringLiteral("A"), QStringLiteral("first words"), 100, 200},
                                                {QStringLiteral("B"), QStringLiteral("second words"), std::nullopt, std::nullopt}};
    QList<TranscriptBookmark> list;
    list = toggledBookmarks(list, utterances, 1, 4, 0); // whole utterance: the location is dropped
    list = toggledBookmarks(list, utterances, 0, 6, 5);
    list = toggledBookmarks(list, utterances, 0, 0, 5);
    // Added as 1, then 0 at 6, then 0 at 0; the list is ordered by index and then by location.
    EXPECT_EQ(list, (QList<TranscriptBookmark>{{0, 100, 0, 5}, {0, 100, 6, 5}, {1, std::nullopt, 0, 0}}));

    // The results from here on are not assigned to the list, so each check is given the same three
    // bookmarks.
    EXPECT_EQ(toggledBookmarks(list, utterances, 0, 6, 5),
              (QList<TranscriptBookmark>{{0, 100, 0, 5}, {1, std::nullopt, 0, 0}}))
        << "a range toggle removes only that range";
    EXPECT_EQ(toggledBookmarks(list, utterances, 0, 3, 0), (QList<TranscriptBookmark>{{1, std::nullopt, 0, 0}}))
        << "a whole-utterance toggle removes every bookmark of it";
    // Two utterances allow the indexes 0 and 1. An index on either side of that range returns the
    // list as it was.
    EXPECT_EQ(toggledBookmarks(list, utterances, 2, 0, 0), list);
    EXPECT_EQ(toggledBookmarks(list, utterances, -1, 0, 0), list);
}

} // namespace
} // namespace quendel
