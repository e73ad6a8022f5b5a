// The library's small helpers: collection membership, trimming, audio removal and row matching.

#include "transcripts/library/libraryutilities.h"
#include "transcripts/library/transcriptrowfilter.h"

#include "logcapture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;

namespace {

TranscriptCollection collection(const QString &uuid, bool isDefault = false, const QString &name = QString())
{
    TranscriptCollection made;
    made.uuid = uuid;
    made.isDefault = isDefault;
    made.name = name;
    return made;
}

TranscriptSummary row(const QString &id, const QString &headline, QList<TranscriptCollection> collections = {},
                      bool starred = false)
{
    TranscriptSummary made;
    made.recordId = id;
    made.uuid = id;
    made.headline = headline;
    made.source = QStringLiteral("desktop");
    made.collections = std::move(collections);
    made.isStarred = starred;
    return made;
}

QStringList ids(const QList<TranscriptSummary> &rows)
{
    QStringList result;
    for (const auto &entry : rows)
        result.append(entry.recordId);
    return result;
}

TEST(LibraryUtilities, CollectionMembership)
{
    const auto a = collection(QStringLiteral("a"));
    const auto b = collection(QStringLiteral("b"));
    const auto inbox = collection(QStringLiteral("inbox"), true);
    const auto otherInbox = collection(QStringLiteral("other-inbox"), true);
    struct Case {
        const char *name;
        QList<TranscriptCollection> own;
        TranscriptCollection asked;
        bool belongs;
    };
    const Case cases[] = {
        {"no collections, default asked", {}, inbox, true},
        {"no collections, other asked", {}, a, false},
        {"same uuid", {b, a}, a, true},
        {"other uuid", {b}, a, false},
        {"default matches every default", {otherInbox}, inbox, true},
        {"default does not match a named one", {inbox}, a, false},
    };
    for (const Case &entry : cases)
        EXPECT_EQ(transcriptBelongsToCollection(entry.own, entry.asked), entry.belongs) << entry.name;
}

TEST(LibraryUtilities, TrimmedNonEmptyString)
{
    EXPECT_EQ(trimmedNonEmptyString(std::nullopt), std::nullopt);
    EXPECT_EQ(trimmedNonEmptyString(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(trimmedNonEmptyString(QStringLiteral(" f1\n")), QStringLiteral("f1"));
}

TEST(LibraryUtilities, RemovingAudioThatIsGoneIsNoError)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.ogg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    test::LogCapture log;

    removeLocalTranscriptAudioFile(QUrl::fromLocalFile(path));
    EXPECT_FALSE(QFileInfo::exists(path));
    removeLocalTranscriptAudioFile(QUrl::fromLocalFile(path));
    removeLocalTranscriptAudioFile(QUrl(QStringLiteral("https://example.com/a.ogg")));
    removeLocalTranscriptAudioFile(std::nullopt);

    EXPECT_TRUE(log.linesContaining(QStringLiteral("Failed to remove")).isEmpty());
}

TEST(LibraryUtilities, RowsMatchByTitleSourceOrCollectionName)
{
    const QList<TranscriptSummary> rows = {
        row(QStringLiteral("1"), QStringLiteral("Weekly Sync")),
        row(QStringLiteral("2"), QString()),
        row(QStringLiteral("3"), QStringLiteral("Retro"), {collection(QStringLiteral("c"), false, QStringLiteral("  Big Customers "))}),
        row(QStringLiteral("4"), QStringLiteral("Plan"), {collection(QStringLiteral("d")), collection(QStringLiteral("e"), false, QStringLiteral("Ops"))}),
    };
    struct Case {
        const char *query;
        QStringList matches;
    };
    const Case cases[] = {
        {" weekly ", {QStringLiteral("1")}},
        {"titled tr", {QStringLiteral("2")}},                        // "Untitled transcript"
        {"BIG CUSTOMERS", {QStringLiteral("3")}},                   // trimmed name, any case
        {"collection ops", {QStringLiteral("4")}},                  // "Untitled collection" joined with "Ops"
        {"desktop", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}},
        {"  ", {}},
        {"nothing like it", {}},
    };
    for (const Case &entry : cases)
        EXPECT_EQ(ids(matchTranscriptRows(rows, QString::fromUtf8(entry.query))), entry.matches) << entry.query;
}

TEST(LibraryUtilities, RowFilterKeepsStarredRowsOfTheCollection)
{
    const auto a = collection(QStringLiteral("a"));
    const auto inbox = collection(QStringLiteral("inbox"), true);
    const QList<TranscriptSummary> rows = {
        row(QStringLiteral("1"), {}, {a}, true), row(QStringLiteral("2"), {}, {a}, false),
        row(QStringLiteral("3"), {}, {}, true), row(QStringLiteral("4"), {}, {}, false)};

    EXPECT_EQ(ids(filterTranscriptRows(rows, std::nullopt, false)), ids(rows));
    EXPECT_EQ(ids(filterTranscriptRows(rows, std::nullopt, true)), (QStringList{QStringLiteral("1"), QStringLiteral("3")}));
    EXPECT_EQ(ids(filterTranscriptRows(rows, a, false)), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(ids(filterTranscriptRows(rows, inbox, true)), QStringList{QStringLiteral("3")});
}

} // namespace
