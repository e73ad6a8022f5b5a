// What an interrupted recording leaves behind, found, repaired, mixed and joined into one file.

#include "recording/audiofixtures.h"
#include "recording/flow/interruptedrecording.h"
#include "recording/segmentedrecordingerror.h"
#include "recording/takerecord.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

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
    QTemporaryDir folder;
};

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
                  QStringLiteral("Quendel_2026-03-01_10-01-00.wav")}};
    ASSERT_TRUE(a.save(path("Quendel_2026-03-01_10-00-00.take")));
    // Take B, begun later the same minute as one of A's segments, one segment never mixed.
    writeTone(path("Quendel_2026-03-01_10-00-50_system.caf"), mono, 2.0, 660, 0.2);
    writeTone(path("Quendel_2026-03-01_10-00-50_mic.caf"), mono, 2.0, 660, 0.2);
    TakeRecord b{QUuid::createUuid(), QDateTime(QDate(2026, 3, 1), QTime(10, 0, 50)), std::nullopt,
                 {QStringLiteral("Quendel_2026-03-01_10-00-50.wav")}};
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
                          true};
        ASSERT_TRUE(record.save(at("Quendel_2026-03-01_10-00-00.take")));

        const QList<InterruptedRecording> found = InterruptedRecording::find(take.path());
        ASSERT_EQ(found.size(), 1) << "a spent segment was offered as a recording of its own";
        const QString output = recoverInterruptedRecording(found.first());
        EXPECT_NEAR(double(audioFileInfo(output)->frames) / 48000, 3.0, 0.05);
        EXPECT_FALSE(QFile::exists(at("Quendel_2026-03-01_10-00-30.wav")));
    }
}

} // namespace
