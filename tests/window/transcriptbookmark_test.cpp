// Passage bookmarks: what loads back against the utterances shown, and what is stored.

#include "window/transcriptbookmark.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// The tests write raw JSON or bookmark lists under one settings key and read them back through
// loadTranscriptBookmarks(). A readable list is filtered entry by entry against the utterances,
// while a list with an unreadable entry gives nothing at all. Saving is checked down to the stored
// bytes.
const QString key = QStringLiteral("quendel.passageBookmarks.user.workspace.transcript.original.statements");

class TranscriptBookmarkTest : public ::testing::Test {
protected:
    // The folder must stay declared before the settings: their path is built from it, and reverse
    // destruction closes the settings before the folder is deleted.
    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    // "  héllo" trims to 5 units; the emoji counts 2 UTF-16 units, so "a😀" is 3.
    const QList<TranscriptUtterance> utterances{
        {QStringLiteral("Ann"), QStringLiteral("  héllo \n"), 1500, 2000},
        {QStringLiteral("Bob"), QStringLiteral("a😀"), std::nullopt, std::nullopt},
    };

    QList<TranscriptBookmark> loadStored(const QByteArray &json)
    {
        settings.setValue(key, json);
        return loadTranscriptBookmarks(key, utterances, settings);
    }
};

TEST_F(TranscriptBookmarkTest, BookmarksThatNoLongerFitTheirUtteranceAreLeftOut)
{
    struct Case {
        const char *name;
        const char *json;
        bool kept;
    };
    // A span fits while location plus length stays within the trimmed text. For "héllo" with 5
    // units, 1 + 4 and 5 + 0 fit, but 1 + 5 = 6 does not. The start must also match, with a
    // missing or null start matching only an utterance without one.
    const Case cases[] = {
        {"whole utterance", R"([{"index":0,"start":1500,"location":0,"length":0}])", true},
        {"span to the end of the trimmed text", R"([{"index":0,"start":1500,"location":1,"length":4}])", true},
        {"empty span at the very end", R"([{"index":0,"start":1500,"location":5,"length":0}])", true},
        {"span past the trimmed text", R"([{"index":0,"start":1500,"location":1,"length":5}])", false},
        {"negative location", R"([{"index":0,"start":1500,"location":-1,"length":1}])", false},
        {"index equal to the count", R"([{"index":2,"location":0,"length":0}])", false},
        {"start moved", R"([{"index":0,"start":1600,"location":0,"length":0}])", false},
        {"start stored, utterance has none", R"([{"index":1,"start":1500,"location":0,"length":0}])", false},
        {"no start stored, utterance has one", R"([{"index":0,"location":0,"length":0}])", false},
        {"null start on an utterance without one", R"([{"index":1,"start":null,"location":0,"length":3}])", true},
        {"surrogate pair counts two units", R"([{"index":1,"location":1,"length":2}])", true},
        {"surrogate pair is not three", R"([{"index":1,"location":1,"length":3}])", false},
        {"other keys are ignored", R"([{"index":1,"location":0,"length":0,"note":"x"}])", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(loadStored(c.json).size(), c.kept ? 1 : 0) << c.name;
}

TEST_F(TranscriptBookmarkTest, OneUnreadableElementSpoilsTheWholeListAndLeavesTheStoredValue)
{
    // The first entry is valid by itself; the second lacks its length, and that alone empties the
    // result.
    const QByteArray stored = R"([{"index":0,"start":1500,"location":0,"length":0},{"index":1,"location":0}])";
    for (const QByteArray &json : {stored, QByteArray(R"([{"index":1.5,"location":0,"length":0}])"),
                                   QByteArray("not json"), QByteArray(R"({"index":0})")})
        EXPECT_TRUE(loadStored(json).isEmpty()) << json.constData();
    settings.setValue(key, stored);
    loadTranscriptBookmarks(key, utterances, settings);
    EXPECT_EQ(settings.value(key).toByteArray(), stored);

    // The value's type counts too: a string is not read as stored bytes.
    settings.setValue(key, QStringLiteral("text, not bytes"));
    EXPECT_TRUE(loadTranscriptBookmarks(key, utterances, settings).isEmpty());
}

TEST_F(TranscriptBookmarkTest, SavedBookmarksReadBackInOrderAndAnEmptyListRemovesTheKey)
{
    const QList<TranscriptBookmark> bookmarks{{0, 1500, 0, 0}, {0, 1500, 1, 2}, {1, std::nullopt, 0, 1}};
    saveTranscriptBookmarks(bookmarks, key, settings);
    // The exact bytes fix the key order and show that an absent start is left out, not written as
    // null.
    EXPECT_EQ(settings.value(key).toByteArray(),
              QByteArray(R"([{"index":0,"start":1500,"location":0,"length":0},)"
                         R"({"index":0,"start":1500,"location":1,"length":2},{"index":1,"location":0,"length":1}])"));
    // sync() writes pending changes to the file before a second QSettings object opens it.
    settings.sync();
    QSettings reopened(settings.fileName(), QSettings::IniFormat);
    EXPECT_EQ(loadTranscriptBookmarks(key, utterances, reopened), bookmarks);
    // The start of 1500 does not appear in the id. The first two bookmarks share index and start,
    // so only location and length can tell their ids apart.
    EXPECT_EQ(bookmarks[0].id(), QStringLiteral("0:0:0"));
    EXPECT_NE(bookmarks[0].id(), bookmarks[1].id());

    saveTranscriptBookmarks({}, key, settings);
    EXPECT_FALSE(settings.contains(key));
    EXPECT_TRUE(loadTranscriptBookmarks(key, utterances, settings).isEmpty());
}

} // namespace
} // namespace quendel
