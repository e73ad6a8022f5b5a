// What an interrupted recording leaves behind, found, repaired, mixed and joined into one file.

#include "recording/audiofixtures.h"
#include "logcapture.h"
#include "recording/audiotrackwriter.h"
#include "recording/flow/interruptedrecording.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/takerecord.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

using namespace quendel;
using namespace quendel::test;

namespace {

const TrackAudioFormat mono{48000.0, 1, TrackAudioFormat::Sample::Float32};

/// Sets the length of `path`'s CAF audio data chunk to `length`, as a writer killed before it
/// closed the file leaves it.
void setDataChunkLength(const QString &path, qint64 length)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray bytes = file.readAll();
    const qsizetype data = bytes.indexOf("data", 8);
    ASSERT_GT(data, 0);
    const qint64 bigEndian = qToBigEndian(length);
    file.seek(data + 4);
    file.write(reinterpret_cast<const char *>(&bigEndian), 8);
}

class InterruptedRecordingTest : public ::testing::Test {
protected:
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    /// The names of what `find` hands out to remove.
    QStringList spentNames() const
    {
        QStringList spent;
        InterruptedRecording::find(folder.path(), &spent);
        for (QString &file : spent)
            file = QFileInfo(file).fileName();
        spent.sort();
        return spent;
    }
    QTemporaryDir folder;
};

/// A record of a take whose first segment is `first`.wav, begun at 10:00.
TakeRecord takeOf(const char *first, QStringList more = {}, QStringList joined = {})
{
    more.prepend(QString::fromLatin1(first) + QStringLiteral(".wav"));
    return TakeRecord{QUuid::createUuid(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), std::nullopt, more, false, joined};
}

QString copyName(const char *recording)
{
    return QString::fromLatin1(recording) + QStringLiteral("_opus_")
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".ogg");
}

TEST_F(InterruptedRecordingTest, FindsPiecesInRecordingOrder)
{
    writeTone(path("Quendel_2026-03-01_10-00-00.wav"), mono, 0.1, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-00_2.wav"), mono, 0.1, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-00_10_system.caf"), mono, 0.1, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-00_10_mic.caf"), mono, 0.1, 440, 0.2);
    // A mix that never ended: its tracks win over the partial file.
    writeTone(path("Quendel_2026-03-01_09-59-00.wav"), mono, 0.1, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_09-59-00_system.caf"), mono, 0.1, 440, 0.2);
    // Not the engine's.
    writeTone(path("notes.wav"), mono, 0.1, 440, 0.2);
    QFile(path("Quendel_2026-03-01_10-00-00.ogg")).open(QIODevice::WriteOnly);

    // No take record: an earlier version's files, recovered together as one recording.
    const QList<InterruptedRecording> all = InterruptedRecording::find(folder.path());
    ASSERT_EQ(all.size(), 1);
    const InterruptedRecording &found = all.first();
    EXPECT_FALSE(found.take);
    ASSERT_EQ(found.pieces.size(), 4);
    ASSERT_TRUE(found.pieces[0].unmixed);
    EXPECT_EQ(found.pieces[0].segmentPath, QString());
    EXPECT_EQ(found.pieces[0].unmixed->mixPath, path("Quendel_2026-03-01_09-59-00.wav"));
    EXPECT_EQ(found.pieces[0].unmixed->microphoneTrackPath, QString());
    EXPECT_EQ(found.pieces[1].segmentPath, path("Quendel_2026-03-01_10-00-00.wav"));
    EXPECT_EQ(found.pieces[2].segmentPath, path("Quendel_2026-03-01_10-00-00_2.wav"));
    ASSERT_TRUE(found.pieces[3].unmixed);
    EXPECT_EQ(found.pieces[3].unmixed->systemTrackPath, path("Quendel_2026-03-01_10-00-00_10_system.caf"));
    EXPECT_EQ(found.pieces[3].unmixed->microphoneTrackPath, path("Quendel_2026-03-01_10-00-00_10_mic.caf"));
    EXPECT_TRUE(InterruptedRecording::find(path("missing")).isEmpty());
}

TEST_F(InterruptedRecordingTest, AnUnclosedTrackIsReadToItsEnd)
{
    const QString track = path("Quendel_2026-03-01_10-00-00_system.caf");
    writeTone(track, mono, 1.0, 440, 0.2);
    setDataChunkLength(track, 4);
    ASSERT_EQ(audioFileInfo(track)->frames, 0) << "as a killed writer leaves it";
    EXPECT_TRUE(repairTrackLength(track));
    EXPECT_EQ(audioFileInfo(track)->frames, 48000);
    EXPECT_TRUE(repairTrackLength(track)) << "a whole file stays as it is";
    EXPECT_EQ(audioFileInfo(track)->frames, 48000);
    EXPECT_FALSE(repairTrackLength(path("missing.caf")));
    writeTone(path("plain.wav"), mono, 0.1, 440, 0.2);
    EXPECT_FALSE(repairTrackLength(path("plain.wav")));
}

TEST_F(InterruptedRecordingTest, RecoveryJoinsWhatCanBeReadAndRemovesThePieces)
{
    writeTone(path("Quendel_2026-03-01_10-00-00.wav"), TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 1.0,
              440, 0.2);
    const QString system = path("Quendel_2026-03-01_10-01-00_system.caf");
    const QString microphone = path("Quendel_2026-03-01_10-01-00_mic.caf");
    writeTone(system, mono, 2.0, 440, 0.2);
    writeTone(microphone, mono, 2.0, 660, 0.2);
    setDataChunkLength(system, 4);
    setDataChunkLength(microphone, 4);
    // A track that holds nothing readable is left out.
    QFile(path("Quendel_2026-03-01_10-02-00_system.caf")).open(QIODevice::WriteOnly);

    const InterruptedRecording found = InterruptedRecording::find(folder.path()).value(0);
    ASSERT_EQ(found.pieces.size(), 3);
    // The take keeps its first piece's name, which holds when it began, and is dated by when it
    // was last written to; recovered again (offered again later), it is the same file.
    const QDateTime ended = found.endedAt();
    const QString output = path("Quendel_2026-03-01_10-00-00.wav");
    EXPECT_EQ(found.startedAt(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    EXPECT_EQ(recoverInterruptedRecording(found), output);
    const auto info = audioFileInfo(output);
    ASSERT_TRUE(info);
    EXPECT_NEAR(double(info->frames) / info->sampleRate, 3.0, 0.05);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Quendel_2026-03-01_10-00-00.wav")});
    const InterruptedRecording again = InterruptedRecording::find(folder.path()).value(0);
    EXPECT_EQ(recoverInterruptedRecording(again), output);
    EXPECT_EQ(again.startedAt(), found.startedAt());
    EXPECT_EQ(again.endedAt().toSecsSinceEpoch(), ended.toSecsSinceEpoch());

    // Nothing readable: an error, and the pieces stay.
    QFile(path("Quendel_2026-03-01_12-00-00_mic.caf")).open(QIODevice::WriteOnly);
    InterruptedRecording unreadable;
    unreadable.pieces << InterruptedRecording::Piece{{}, InterruptedRecording::UnmixedSegment{
                                                             path("Quendel_2026-03-01_12-00-00.wav"), {},
                                                             path("Quendel_2026-03-01_12-00-00_mic.caf")}};
    EXPECT_THROW(recoverInterruptedRecording(unreadable), SegmentedRecordingError);
    EXPECT_TRUE(QFile::exists(path("Quendel_2026-03-01_12-00-00_mic.caf")));
}

// Two takes and an earlier version's file in one folder: each take is found alone by its record,
// keeps its own start, and recovering one leaves the other whole.
TEST_F(InterruptedRecordingTest, EachTakeIsFoundAloneByItsRecord)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    // Take A: two mixed segments (stopped by a quit), then a third never mixed.
    writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 1.0, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-20.wav"), stereo, 1.0, 440, 0.2);
    writeTone(path("Quendel_2026-03-01_10-01-00_system.caf"), mono, 1.0, 440, 0.2);
    TakeRecord a{QUuid::createUuid(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)),
                 RecordingAccount{QStringLiteral("user-a"), QStringLiteral("a@example.invalid")},
                 {QStringLiteral("Quendel_2026-03-01_10-00-00.wav"), QStringLiteral("Quendel_2026-03-01_10-00-20.wav"),
                  QStringLiteral("Quendel_2026-03-01_10-01-00.wav")},
                 false,
                 {}};
    ASSERT_TRUE(a.save(path("Quendel_2026-03-01_10-00-00.take")));
    // Take B, begun later the same minute as one of A's segments, one segment never mixed.
    writeTone(path("Quendel_2026-03-01_10-00-50_system.caf"), mono, 2.0, 660, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-50_mic.caf"), mono, 2.0, 660, 0.2);
    TakeRecord b{QUuid::createUuid(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 50)), std::nullopt,
                 {QStringLiteral("Quendel_2026-03-01_10-00-50.wav")}, false, {}};
    ASSERT_TRUE(b.save(path("Quendel_2026-03-01_10-00-50.take")));
    // An earlier version's take, with no record.
    writeTone(path("Quendel_2026-02-28_09-00-00.wav"), stereo, 0.5, 440, 0.2);

    const QList<InterruptedRecording> takes = InterruptedRecording::find(folder.path());
    ASSERT_EQ(takes.size(), 3);
    EXPECT_FALSE(takes[0].take);
    EXPECT_EQ(takes[0].recoveredPath(), path("Quendel_2026-02-28_09-00-00.wav"));
    ASSERT_TRUE(takes[1].take);
    EXPECT_EQ(takes[1].pieces.size(), 3);
    EXPECT_EQ(takes[1].startedAt(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
    EXPECT_EQ(takes[1].take->account, a.account);
    ASSERT_TRUE(takes[2].take);
    EXPECT_EQ(takes[2].pieces.size(), 1);
    EXPECT_EQ(takes[2].startedAt(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 50)));

    EXPECT_EQ(recoverInterruptedRecording(takes[2]), path("Quendel_2026-03-01_10-00-50.wav"));
    EXPECT_NEAR(double(audioFileInfo(path("Quendel_2026-03-01_10-00-50.wav"))->frames) / 48000, 2.0, 0.05);
    const QList<InterruptedRecording> after = InterruptedRecording::find(folder.path());
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].filePaths(), takes[1].filePaths()) << "recovering B touched A";

    EXPECT_EQ(recoverInterruptedRecording(after[1]), path("Quendel_2026-03-01_10-00-00.wav"));
    EXPECT_NEAR(double(audioFileInfo(path("Quendel_2026-03-01_10-00-00.wav"))->frames) / 48000, 3.0, 0.05);
    const std::optional<TakeRecord> joined = TakeRecord::load(path("Quendel_2026-03-01_10-00-00.take"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->segments, QStringList{QStringLiteral("Quendel_2026-03-01_10-00-00.wav")});
    EXPECT_EQ(InterruptedRecording::find(folder.path()).size(), 3);
}

// A take stopped while its segments were being joined: the joined file either replaced the first
// segment (the first alone is the take; the rest are spent) or is still apart (the segments are).
TEST_F(InterruptedRecordingTest, ATakeStoppedWhileJoiningIsRecoveredOnce)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced);
        QTemporaryDir take;
        const auto at = [&](const char *name) { return take.filePath(QString::fromLatin1(name)); };
        writeTone(at("Quendel_2026-03-01_10-00-00.wav"), stereo, replaced ? 3.0 : 1.0, 440, 0.2);
        writeTone(at("Quendel_2026-03-01_10-00-30.wav"), stereo, 2.0, 440, 0.2);
        if (!replaced)
            writeTone(at("Quendel_2026-03-01_10-00-00.joining"), stereo, 3.0, 440, 0.2);
        TakeRecord record{QUuid::createUuid(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)), std::nullopt,
                          {QStringLiteral("Quendel_2026-03-01_10-00-00.wav"), QStringLiteral("Quendel_2026-03-01_10-00-30.wav")},
                          true, {}};
        ASSERT_TRUE(record.save(at("Quendel_2026-03-01_10-00-00.take")));

        const QList<InterruptedRecording> found = InterruptedRecording::find(take.path());
        ASSERT_EQ(found.size(), 1) << "a spent segment was offered as a recording of its own";
        const QString output = recoverInterruptedRecording(found.first());
        EXPECT_NEAR(double(audioFileInfo(output)->frames) / 48000, 3.0, 0.05);
        EXPECT_FALSE(QFile::exists(at("Quendel_2026-03-01_10-00-30.wav")));
    }
}

// What is to go without an offer: every converted copy (each send converts anew), and a record
// whose segments are gone, with the segment it had joined and its own copy. A take with its
// segments keeps them, and a copy of another name is no copy of ours.
TEST_F(InterruptedRecordingTest, SpentRecordsAndConvertedCopiesGo)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 0.5, 440, 0.2);
    ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00").save(path("Quendel_2026-03-01_10-00-00.take")));
    const QString liveCopy = copyName("Quendel_2026-03-01_10-00-00");
    QFile(folder.filePath(liveCopy)).open(QIODevice::WriteOnly);
    // Sent and gone but for its record, a segment it had joined, and its copy.
    writeTone(path("Quendel_2026-03-01_11-05-00.wav"), stereo, 0.5, 440, 0.2);
    ASSERT_TRUE(takeOf("Quendel_2026-03-01_11-00-00", {}, {QStringLiteral("Quendel_2026-03-01_11-05-00.wav")})
                    .save(path("Quendel_2026-03-01_11-00-00.take")));
    const QString goneCopy = copyName("Quendel_2026-03-01_11-00-00");
    QFile(folder.filePath(goneCopy)).open(QIODevice::WriteOnly);
    // An earlier version's copy, with no record at all; and a file that only looks like one.
    const QString earlierCopy = copyName("Quendel_2026-02-01_09-00-00");
    QFile(folder.filePath(earlierCopy)).open(QIODevice::WriteOnly);
    QFile(path("Quendel_2026-02-01_09-00-00_opus_notes.ogg")).open(QIODevice::WriteOnly);
    // What a process killed while putting a mix, a join or a record in place left; and a hidden
    // file of someone else's.
    for (const char *unfinished : {".Quendel_2026-03-01_10-00-00.wav.Ab12Cd", ".Quendel_2026-03-01_10-00-00.joining.x9Y8z7",
                                   ".Quendel_2026-03-01_10-00-00.take.QwErTy", ".Quendel_notes.wav.abcdef"})
        QFile(path(unfinished)).open(QIODevice::WriteOnly);

    QStringList expected{liveCopy, goneCopy, earlierCopy, QStringLiteral("Quendel_2026-03-01_11-00-00.take"),
                         QStringLiteral("Quendel_2026-03-01_11-05-00.wav"),
                         QStringLiteral(".Quendel_2026-03-01_10-00-00.wav.Ab12Cd"),
                         QStringLiteral(".Quendel_2026-03-01_10-00-00.joining.x9Y8z7"),
                         QStringLiteral(".Quendel_2026-03-01_10-00-00.take.QwErTy")};
    expected.sort();
    EXPECT_EQ(spentNames(), expected);
    const QList<InterruptedRecording> takes = InterruptedRecording::find(folder.path());
    ASSERT_EQ(takes.size(), 1);
    EXPECT_EQ(takes.first().filePaths(), QStringList{path("Quendel_2026-03-01_10-00-00.wav")});
}

// What someone else may put in the folder: nothing that is no plain file is read, written,
// offered or deleted (a FIFO would hold the look at the folder for good), a record counts only
// when it names its own take, and a record that names another take's files claims none of them.
TEST_F(InterruptedRecordingTest, PlantedEntriesAreLeftAlone)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    QTemporaryDir outside;
    const auto link = [&](const QString &target, const char *name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(name)).constData()), 0);
    };
    struct Case {
        const char *name;
        std::function<void()> plant;
        /// The files of the takes found, in order, each a list of its pieces' files.
        QList<QStringList> takes;
    };
    const Case cases[] = {
        {"a FIFO as a record",
         [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path("Quendel_2026-03-01_10-00-00.take")).constData(), 0600), 0); },
         {}},
        {"a record linked to a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(outside.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
             link(outside.filePath(QStringLiteral("fifo")), "Quendel_2026-03-01_10-00-00.take");
         },
         {}},
        {"a FIFO, a link and a directory as segments and tracks",
         [&] {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path("Quendel_2026-03-01_10-00-00.wav")).constData(), 0600), 0);
             writeTone(outside.filePath(QStringLiteral("private.wav")), stereo, 0.5, 440, 0.2);
             link(outside.filePath(QStringLiteral("private.wav")), "Quendel_2026-03-01_10-01-00_system.caf");
             ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Quendel_2026-03-01_10-02-00.wav")));
             writeTone(path("Quendel_2026-03-01_10-03-00.wav"), stereo, 0.5, 440, 0.2);
         },
         {{QStringLiteral("Quendel_2026-03-01_10-03-00.wav")}}},
        {"a record that does not name its own take",
         [&] {
             writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00").save(path("Quendel_2026-03-01_09-00-00.take")));
         },
         {{QStringLiteral("Quendel_2026-03-01_10-00-00.wav")}}},
        {"a record that names another take's first segment",
         [&] {
             writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 0.5, 440, 0.2);
             writeTone(path("Quendel_2026-03-01_10-05-00.wav"), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00", {QStringLiteral("Quendel_2026-03-01_10-05-00.wav")})
                             .save(path("Quendel_2026-03-01_10-00-00.take")));
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_11-00-00", {}, {QStringLiteral("Quendel_2026-03-01_10-00-00.wav")})
                             .save(path("Quendel_2026-03-01_11-00-00.take")));
         },
         {{QStringLiteral("Quendel_2026-03-01_10-00-00.wav"), QStringLiteral("Quendel_2026-03-01_10-05-00.wav")}}},
        {"a record that names an older recording of no take",
         [&] {
             writeTone(path("Quendel_2026-03-01_09-00-00.wav"), stereo, 0.5, 440, 0.2);
             writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00", {QStringLiteral("Quendel_2026-03-01_09-00-00.wav")})
                             .save(path("Quendel_2026-03-01_10-00-00.take")));
         },
         {}},
        {"two records that name one segment",
         [&] {
             writeTone(path("Quendel_2026-03-01_10-00-00.wav"), stereo, 0.5, 440, 0.2);
             writeTone(path("Quendel_2026-03-01_10-05-00.wav"), stereo, 0.5, 440, 0.2);
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00", {QStringLiteral("Quendel_2026-03-01_10-05-00.wav")})
                             .save(path("Quendel_2026-03-01_10-00-00.take")));
             ASSERT_TRUE(takeOf("Quendel_2026-03-01_11-00-00", {}, {QStringLiteral("Quendel_2026-03-01_10-05-00.wav")})
                             .save(path("Quendel_2026-03-01_11-00-00.take")));
         },
         {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        row.plant();
        ASSERT_FALSE(HasFatalFailure());
        QStringList spent;
        const QList<InterruptedRecording> takes = InterruptedRecording::find(folder.path(), &spent);
        EXPECT_EQ(spent, QStringList()) << "something planted was to be deleted";
        QList<QStringList> found;
        for (const InterruptedRecording &take : takes) {
            QStringList files;
            for (const QString &file : take.filePaths() + take.leftovers)
                files << QFileInfo(file).fileName();
            found << files;
        }
        EXPECT_EQ(found, row.takes);
        for (const QString &name : QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(folder.filePath(name)).isDir())
                QDir(folder.filePath(name)).removeRecursively();
            else
                QFile::remove(folder.filePath(name));
        }
        for (const QString &name : QDir(outside.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            QFile::remove(outside.filePath(name));
    }
}

// Linked files are never written through: a record saved over a link replaces the link, and a
// recovery whose pieces are linked out of the folder reads none of them, mixes into none of them.
TEST_F(InterruptedRecordingTest, NothingIsWrittenThroughALink)
{
    QTemporaryDir outside;
    const QString victim = outside.filePath(QStringLiteral("victim"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("untouched");
    }
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path("Quendel_2026-03-01_10-00-00.take")).constData()), 0);
    EXPECT_TRUE(takeOf("Quendel_2026-03-01_10-00-00").save(path("Quendel_2026-03-01_10-00-00.take")));
    EXPECT_FALSE(QFileInfo(path("Quendel_2026-03-01_10-00-00.take")).isSymLink());
    EXPECT_EQ(readFile(victim), QByteArray("untouched"));

    // A mix whose name is a link to a file outside: the mix fails rather than write there.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(path("Quendel_2026-03-01_10-05-00.wav")).constData()), 0);
    InterruptedRecording take;
    writeTone(path("Quendel_2026-03-01_10-05-00_system.caf"), mono, 0.5, 440, 0.2);
    take.pieces << InterruptedRecording::Piece{{}, InterruptedRecording::UnmixedSegment{
                                                       path("Quendel_2026-03-01_10-05-00.wav"),
                                                       path("Quendel_2026-03-01_10-05-00_system.caf"), {}}};
    EXPECT_THROW(recoverInterruptedRecording(take), SegmentedRecordingError);
    EXPECT_EQ(readFile(victim), QByteArray("untouched"));
}

// Joined by a send and then left (a kill before the upload ended), a take is dated by when its
// last segment ended, not by when it was joined.
TEST_F(InterruptedRecordingTest, AJoinedTakeIsDatedByItsLastSegment)
{
    const TrackAudioFormat stereo{48000.0, 2, TrackAudioFormat::Sample::Float32};
    const QString first = path("Quendel_2026-03-01_10-00-00.wav");
    const QString second = path("Quendel_2026-03-01_10-00-30.wav");
    writeTone(first, stereo, 0.5, 440, 0.2);
    writeTone(second, stereo, 0.5, 440, 0.2);
    const QDateTime ended = QDateTime::currentDateTime().addSecs(-60);
    for (const QString &segment : {first, second}) {
        QFile file(segment);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(segment == second ? ended : ended.addSecs(-30), QFileDevice::FileModificationTime);
    }
    TakeRecord record = takeOf("Quendel_2026-03-01_10-00-00", {QStringLiteral("Quendel_2026-03-01_10-00-30.wav")});
    ASSERT_TRUE(record.save(path("Quendel_2026-03-01_10-00-00.take")));
    joinTakeSegments({first, second}, first, &record, path("Quendel_2026-03-01_10-00-00.take"));

    const QList<InterruptedRecording> takes = InterruptedRecording::find(folder.path());
    ASSERT_EQ(takes.size(), 1);
    EXPECT_EQ(takes.first().endedAt().toSecsSinceEpoch(), ended.toSecsSinceEpoch());
}

// A recovery rewrites track headers, mixes and joins, each giving files new times. A take whose
// recovery was interrupted (killed during its mix or its join) is still dated by its own audio:
// the end its record learnt before anything changed, and tracks keep their times when repaired.
TEST_F(InterruptedRecordingTest, ATakeIsDatedByItsOwnAudioThroughAnInterruptedRecovery)
{
    const QDateTime ended = QDateTime::currentDateTime().addSecs(-3600);
    const auto age = [&](const QString &file, int seconds) {
        QFile opened(file);
        ASSERT_TRUE(opened.open(QIODevice::ReadWrite));
        opened.setFileTime(ended.addSecs(-seconds), QFileDevice::FileModificationTime);
    };
    const QString first = path("Quendel_2026-03-01_10-00-00.wav");
    const QString system = path("Quendel_2026-03-01_10-00-30_system.caf");
    const QString microphone = path("Quendel_2026-03-01_10-00-30_mic.caf");
    const QString record = path("Quendel_2026-03-01_10-00-00.take");
    writeTone(first, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 0.5, 440, 0.2);
    writeTone(system, mono, 0.5, 440, 0.2);
    writeTone(microphone, mono, 0.5, 660, 0.2);
    setDataChunkLength(system, 4);
    setDataChunkLength(microphone, 4);
    age(first, 30);
    age(system, 0);
    age(microphone, 1);
    ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00", {QStringLiteral("Quendel_2026-03-01_10-00-30.wav")}).save(record));

    EXPECT_TRUE(repairTrackLength(system));
    EXPECT_EQ(QFileInfo(system).lastModified().toSecsSinceEpoch(), ended.toSecsSinceEpoch()) << "dated by the repair";

    const InterruptedRecording take = InterruptedRecording::find(folder.path()).value(0);
    ASSERT_EQ(take.pieces.size(), 2);
    EXPECT_EQ(take.endedAt().toSecsSinceEpoch(), ended.toSecsSinceEpoch());
    const QString output = recoverInterruptedRecording(take);
    EXPECT_EQ(output, first);
    EXPECT_EQ(QFileInfo(output).lastModified().toSecsSinceEpoch(), ended.toSecsSinceEpoch());
    const std::optional<TakeRecord> learnt = TakeRecord::load(record);
    ASSERT_TRUE(learnt);
    EXPECT_EQ(learnt->endedAt.toSecsSinceEpoch(), ended.toSecsSinceEpoch());

    // What a recovery killed part-way leaves: files it wrote are as new as the moment it was
    // killed; the take is dated as before.
    struct Case {
        const char *name;
        QStringList segments;
        bool joining;
    };
    const Case cases[] = {
        {"killed during the mix", {QStringLiteral("Quendel_2026-03-01_10-00-00.wav"), QStringLiteral("Quendel_2026-03-01_10-00-30.wav")}, false},
        {"killed during the join", {QStringLiteral("Quendel_2026-03-01_10-00-00.wav"), QStringLiteral("Quendel_2026-03-01_10-00-30.wav")}, true},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        TakeRecord interrupted = *learnt;
        interrupted.segments = row.segments;
        interrupted.joined.clear();
        interrupted.joining = row.joining;
        ASSERT_TRUE(interrupted.save(record));
        writeTone(path("Quendel_2026-03-01_10-00-30.wav"), mono, 0.5, 440, 0.2);
        if (row.joining)
            writeTone(path("Quendel_2026-03-01_10-00-00.joining"), mono, 0.5, 440, 0.2);
        const QList<InterruptedRecording> again = InterruptedRecording::find(folder.path());
        ASSERT_EQ(again.size(), 1);
        EXPECT_EQ(again.first().endedAt().toSecsSinceEpoch(), ended.toSecsSinceEpoch());
        QFile::remove(path("Quendel_2026-03-01_10-00-00.joining"));
    }
}

// A take killed right after its start, before any audio came, leaves its record and two tracks
// that hold only a header: nothing to offer, so it goes quietly (an info line), and is not an
// error at every start.
TEST_F(InterruptedRecordingTest, ATakeThatHeldNoAudioGoesQuietly)
{
    const QString system = path("Quendel_2026-03-01_10-00-00_system.caf");
    const QString microphone = path("Quendel_2026-03-01_10-00-00_mic.caf");
    // What a writer leaves when killed before its first buffer: copies taken while it runs.
    for (const QString &track : {system, microphone}) {
        const QString live = path("live.caf");
        AudioTrackWriter writer(live, mono, std::chrono::hours(1));
        writer.start();
        ASSERT_TRUE(QFile::copy(live, track));
        writer.stop();
        QFile::remove(live);
    }
    ASSERT_TRUE(takeOf("Quendel_2026-03-01_10-00-00").save(path("Quendel_2026-03-01_10-00-00.take")));
    const InterruptedRecording take = InterruptedRecording::find(folder.path()).value(0);
    ASSERT_EQ(take.pieces.size(), 1);
    const LogCapture logged;
    EXPECT_EQ(recoverInterruptedRecording(take), QString());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    const QStringList lines = logged.linesContaining(QStringLiteral("held no audio"));
    ASSERT_EQ(lines.size(), 1) << logged.text().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("[INFO]"))) << lines.first().toStdString();
}

// A crafted track whose chunk sizes run past the end (near 2^63, where adding them overflows)
// is no track to repair, and is left as it is.
TEST_F(InterruptedRecordingTest, ATrackWhoseChunksRunPastItsEndIsLeftAsItIs)
{
    const qint64 sizes[] = {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max() - 11,
                            std::numeric_limits<qint64>::max() / 2, 1 << 20, -1};
    for (const qint64 size : sizes) {
        SCOPED_TRACE(size);
        QByteArray crafted("caff\x00\x01\x00\x00", 8);
        const qint64 bigEndian = qToBigEndian(size);
        crafted += "desc" + QByteArray(reinterpret_cast<const char *>(&bigEndian), 8) + QByteArray(32, '\0');
        crafted += QByteArray("data") + QByteArray(8, '\0') + QByteArray(64, '\0');
        const QString track = path("Quendel_2026-03-01_10-00-00_system.caf");
        QFile file(track);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(crafted);
        file.close();
        EXPECT_FALSE(repairTrackLength(track));
        EXPECT_EQ(readFile(track), crafted);
    }
}

} // namespace
