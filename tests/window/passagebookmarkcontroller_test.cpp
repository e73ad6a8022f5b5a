// The reader view's passage bookmarks in the window: their key, toggling, the views' separate
// lists, the Bookmarks menu and the key an earlier version wrote.

#include "window/passagebookmarkcontroller.h"

#include "readertranscriptfixture.h"
#include "window/passagebookmarksmenu.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using standin::Reply;

namespace {

// A key is built from user, workspace, transcript, language and view. "original" stands where no
// translation is chosen, and the last part tells the plain text from the speaker rows.
const QString plainKey = QStringLiteral("quendel.passageBookmarks.u-1.p-1.t-2.original.text");
const QString rowsKey = QStringLiteral("quendel.passageBookmarks.u-1.p-1.t-2.original.statements");

// The row number is part of each text, so a menu title shows which row it came from. The expected
// bookmarks below rely on row i starting at i * 1000 ms, as row 7 does at 7000.
nlohmann::json tenUtterances()
{
    return alternatingUtterances(10, [](int i) { return "words of utterance " + std::to_string(i); });
}

// Reads through a fresh QSettings, so the check sees what was saved and not the controller's list.
// A missing key gives an empty array.
QByteArray stored(const QString &key)
{
    return QSettings().value(key).toByteArray();
}

// The fixture owns the controller. These shortcuts keep apart the two sides the tests compare: the
// list the reader shows, held in the state, and the object that changes and saves it.
class PassageBookmarkControllerTest : public ReaderTranscriptFixture {
protected:
    AccountViewState &state() { return controller->state(); }
    PassageBookmarkController &bookmarks() { return controller->passageBookmarks(); }
};

TEST_F(PassageBookmarkControllerTest, EachViewAndLanguageKeepsItsOwnList)
{
    openWith(tenUtterances());
    ASSERT_TRUE(state().isUtterancesVisible());
    EXPECT_EQ(bookmarks().key(), rowsKey);
    bookmarks().toggleBookmark(7, 0, 0);
    bookmarks().toggleBookmark(2, 6, 2);
    // The fields are index, start, location and length. Location 6 with length 2 covers "of" in
    // "words of utterance 2", while length 0 means the whole utterance.
    EXPECT_EQ(state().bookmarks(), (QList<TranscriptBookmark>{{2, 2000, 6, 2}, {7, 7000, 0, 0}})) << "7 then 2 lists 2 first";
    // The bytes are compared literally, so the order of the fields and the compact form are part
    // of the stored format.
    EXPECT_EQ(stored(rowsKey), QByteArray(R"([{"index":2,"start":2000,"location":6,"length":2},)"
                                          R"({"index":7,"start":7000,"location":0,"length":0}])"));

    // The plain text: one passage of the whole text, a list of its own.
    state().setTranscriptDisplayModePreference(TranscriptDisplayModePreference::transcript);
    state().setUtterancesVisible(false);
    settle();
    EXPECT_EQ(bookmarks().key(), plainKey);
    EXPECT_TRUE(state().bookmarks().isEmpty());
    bookmarks().toggleBookmark(0, 0, 5);
    // A passage of the plain text has no start time, and the field is then left out instead of
    // being written as null or 0.
    EXPECT_EQ(stored(plainKey), QByteArray(R"([{"index":0,"location":0,"length":5}])"));

    // A German translation in speaker rows.
    state().setSelectedTranslationCode(QStringLiteral("de"));
    // The speaker rows of the original are still switched off here, yet the key ends in
    // "statements": for a translation, choosing the Utterances type is enough.
    state().setSelectedTranslationType(TranscriptTranslationType::Utterances);
    settle();
    EXPECT_EQ(bookmarks().key(), QStringLiteral("quendel.passageBookmarks.u-1.p-1.t-2.de.statements"));
    EXPECT_TRUE(state().bookmarks().isEmpty());

    // Code and type are both cleared to get back to the original. The two bookmarks made at the
    // start must then reappear from their own key.
    state().setSelectedTranslationCode(std::nullopt);
    state().setSelectedTranslationType(std::nullopt);
    state().setUtterancesVisible(true);
    settle();
    EXPECT_EQ(state().bookmarks().size(), 2) << "the speaker rows' list is back";
}

TEST_F(PassageBookmarkControllerTest, AWholeUtteranceToggleReplacesItsRanges)
{
    openWith(tenUtterances());
    bookmarks().toggleBookmark(4, 0, 5);
    bookmarks().toggleBookmark(4, 9, 3);
    ASSERT_EQ(state().bookmarks().size(), 2);
    // Length 0 makes this a whole-utterance toggle, so both ranges go although neither begins at
    // location 2.
    bookmarks().toggleBookmark(4, 2, 0);
    EXPECT_TRUE(state().bookmarks().isEmpty());
    EXPECT_FALSE(QSettings().contains(rowsKey)) << "an empty list removes the key";
    // With nothing left on utterance 4 the same call now adds. The location 2 is stored as 0,
    // because a whole utterance has no position within it.
    bookmarks().toggleBookmark(4, 2, 0);
    EXPECT_EQ(stored(rowsKey), QByteArray(R"([{"index":4,"start":4000,"location":0,"length":0}])"));
    // Ten utterances have the indexes 0 to 9, so 10 is the first one out of range.
    bookmarks().toggleBookmark(10, 0, 0);
    EXPECT_EQ(state().bookmarks().size(), 1) << "an index past the utterances changes nothing";
}

TEST_F(PassageBookmarkControllerTest, WithoutAUserIdTheListChangesOnlyOnScreen)
{
    // The account reply carries no uuid, which leaves the key without its user part.
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "ada@example.invalid"}}));
    openWith(tenUtterances());
    EXPECT_FALSE(bookmarks().key().has_value());
    bookmarks().toggleBookmark(1, 0, 0);
    EXPECT_EQ(state().bookmarks().size(), 1);
    // Looking through all keys also catches one written with an empty user part, which a lookup of
    // rowsKey would miss.
    QSettings defaults;
    for (const QString &key : defaults.allKeys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("quendel.passageBookmarks"))) << key.toStdString();
}

// An earlier version wrote the key with a dot after every part; its bookmarks must not be lost.
TEST_F(PassageBookmarkControllerTest, BookmarksUnderTheDottedKeyAreReadAndMovedByTheNextSave)
{
    const QString dottedKey = rowsKey + u'.';
    // Stored before the transcript is opened, so that the first load finds only the dotted key.
    QSettings().setValue(dottedKey, QByteArray(R"([{"index":3,"start":3000,"location":0,"length":0}])"));
    openWith(tenUtterances());
    EXPECT_EQ(state().bookmarks(), (QList<TranscriptBookmark>{{3, 3000, 0, 0}}));
    EXPECT_TRUE(QSettings().contains(dottedKey)) << "loading rewrites nothing";

    // The save writes the old bookmark and the new one together under the current key, and only
    // then may the dotted key go.
    bookmarks().toggleBookmark(5, 0, 0);
    EXPECT_EQ(stored(rowsKey), QByteArray(R"([{"index":3,"start":3000,"location":0,"length":0},)"
                                          R"({"index":5,"start":5000,"location":0,"length":0}])"));
    EXPECT_FALSE(QSettings().contains(dottedKey));

    // Once the new key holds a list, a dotted one is no longer read.
    QSettings().setValue(dottedKey, QByteArray(R"([{"index":9,"location":0,"length":0}])"));
    // Two bookmarks show that the current key wins: reading the dotted key instead would give one,
    // and merging both would give three.
    bookmarks().reload();
    EXPECT_EQ(state().bookmarks().size(), 2);
}

TEST_F(PassageBookmarkControllerTest, TheMenuListsGoesToAndClearsTheBookmarks)
{
    nlohmann::json utterances = tenUtterances();
    const std::string longText = std::string(95, 'x') + " & more";
    // The "é" takes two bytes in UTF-8. A title cut at 90 bytes would keep 88 of the x's, while
    // one cut at 90 characters keeps 89.
    utterances[6]["text"] = "é" + longText;
    openWith(utterances);

    QMenu empty;
    addPassageBookmarksMenu(empty, bookmarks());
    QMenu *submenu = empty.findChild<QMenu *>(QStringLiteral("PassageBookmarksMenu"));
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->title(), QStringLiteral("Bookmarks"));
    ASSERT_EQ(submenu->actions().size(), 1);
    EXPECT_EQ(submenu->actions().first()->text(), QStringLiteral("No bookmarked passages"));

    // Added as 6 and then 1, but the menu follows the sorted list, so utterance 1 comes first. Its
    // title is the whole utterance's text although only "of" is bookmarked.
    bookmarks().toggleBookmark(6, 0, 0);
    bookmarks().toggleBookmark(1, 6, 2);
    QMenu menu;
    addPassageBookmarksMenu(menu, bookmarks());
    submenu = menu.findChild<QMenu *>(QStringLiteral("PassageBookmarksMenu"));
    const QList<QAction *> items = submenu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("words of utterance 1"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("é") + QString(89, u'x')) << "90 characters, no ellipsis";
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Clear passage bookmarks"));

    items[0]->trigger();
    EXPECT_EQ(state().passageNavigation()->passage, (TranscriptPassage{1, TextRange{6, 2}}));
    // The id is kept to compare with a later jump to the same bookmark. The passage would be equal
    // both times, so only the id can tell a repeated request from the earlier one.
    const QUuid first = state().passageNavigation()->id;
    items[1]->trigger();
    EXPECT_EQ(state().passageNavigation()->passage, (TranscriptPassage{6, std::nullopt})) << "the whole utterance";
    bookmarks().navigateToBookmark(state().bookmarks().first());
    EXPECT_NE(state().passageNavigation()->id, first) << "each jump is a new request";

    // Clearing ends in the same state as toggling the last bookmark off: an empty list and no key.
    items[3]->trigger();
    EXPECT_TRUE(state().bookmarks().isEmpty());
    EXPECT_FALSE(QSettings().contains(rowsKey));
}

} // namespace
