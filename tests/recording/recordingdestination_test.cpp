#include "audiofixtures.h"
#include "core/clock.h"
#include "recording/recordingdestination.h"
#include "recording/recordingerror.h"
#include "logcapture.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace quendel;

namespace {

// Points the user's data folder (and with it the storage root) at a folder of the test.
class ScopedDataHome {
public:
    explicit ScopedDataHome(const QString &path)
        : m_saved(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", path.toUtf8());
    }
    ~ScopedDataHome() { qputenv("XDG_DATA_HOME", m_saved); }

private:
    QByteArray m_saved;
};

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

class RecordingDestinationTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    ScopedDataHome dataHome{home.path()};
    // 2025-03-04 09:15:00 local time.
    ManualClock clock{QDateTime(QDate(2025, 3, 4), QTime(9, 15, 0), Qt::LocalTime).toUTC()};
    QString folder() const { return home.filePath(QStringLiteral("Quendel/Quendel Recordings")); }
};

} // namespace

TEST_F(RecordingDestinationTest, NamesTheRecordingAfterLocalTimeInTheRecordingsFolder)
{
    const RecordingDestination destination = RecordingDestination::make(clock);
    EXPECT_EQ(destination.folderPath, folder());
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(destination.tempPath, folder() + QStringLiteral("/Quendel_2025-03-04_09-15-00.wav"));
    EXPECT_EQ(destination.finalPath, destination.tempPath);
    EXPECT_FALSE(QFileInfo::exists(destination.tempPath));
}

TEST_F(RecordingDestinationTest, RecordingsInTheSameSecondGetCounters)
{
    const RecordingDestination first = RecordingDestination::make(clock);
    touch(first.tempPath);
    const RecordingDestination second = RecordingDestination::make(clock);
    touch(second.tempPath);
    const RecordingDestination third = RecordingDestination::make(clock);
    EXPECT_EQ(QFileInfo(first.tempPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00.wav"));
    EXPECT_EQ(QFileInfo(second.tempPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00_1.wav"));
    EXPECT_EQ(QFileInfo(third.tempPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00_2.wav"));
}

// A name is free only when none of a recording's files has it: tracks kept for a later mix (which
// goes to the recording's own name), a take's record, or a link someone put there, even one that
// leads nowhere, which must not be written through.
TEST_F(RecordingDestinationTest, ANameAnyFileOfARecordHoldsIsTakenWhole)
{
    QTemporaryDir outside;
    const char *const held[] = {"_system.caf", "_mic.caf", ".take", ".wav"};
    for (const char *suffix : held) {
        for (const bool asDanglingLink : {false, true}) {
            SCOPED_TRACE(std::string(suffix) + (asDanglingLink ? " as a dangling link" : " as a file"));
            QDir(folder()).removeRecursively();
            QDir().mkpath(folder());
            const QString name = folder() + QStringLiteral("/Quendel_2025-03-04_09-15-00") + QLatin1String(suffix);
            const QString target = outside.filePath(QStringLiteral("target"));
            if (asDanglingLink)
                ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
            else
                touch(name);
            const test::LogCapture logged;
            const RecordingSession session = RecordingSession::make(clock);
            EXPECT_EQ(QFileInfo(session.destination.tempPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00_1.wav"));
            EXPECT_EQ(QFileInfo(session.systemTrackPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00_1_system.caf"));
            EXPECT_EQ(QFileInfo(session.micTrackPath).fileName(), QStringLiteral("Quendel_2025-03-04_09-15-00_1_mic.caf"));
            EXPECT_EQ(logged.linesContaining(QStringLiteral("as it is a link")).size(), asDanglingLink ? 1 : 0);
            EXPECT_FALSE(QFileInfo::exists(target));
        }
    }
}

TEST_F(RecordingDestinationTest, StorageRootUnderARegularFileIsUnavailableWithOneErrorLine)
{
    touch(home.filePath(QStringLiteral("blocker")));
    ScopedDataHome blocked(home.filePath(QStringLiteral("blocker/data")));
    const test::LogCapture logged(test::LogCapture::OtherThreads::Include);
    try {
        RecordingDestination::make(clock);
        FAIL() << "no error";
    } catch (const RecordingError &error) {
        EXPECT_EQ(error.kind(), RecordingError::storageUnavailable);
        EXPECT_EQ(error.defaultText(), QStringLiteral("Recording storage is unavailable."));
    }
    const QString written = logged.text();
    EXPECT_EQ(written.count(QStringLiteral("[ERROR] [recording] Failed to create recordings folder at ")), 1) << written.toStdString();
    EXPECT_EQ(written.count(QLatin1Char('\n')), 1) << written.toStdString();
}

TEST_F(RecordingDestinationTest, FinalMoveKeepsAnEqualPathAndAvoidsTakenNames)
{
    const RecordingDestination same = RecordingDestination::make(clock);
    EXPECT_EQ(moveRecordingToFinalURL(same), same.tempPath); // nothing there: no move, no failure

    RecordingDestination moved = same;
    moved.tempPath = folder() + QStringLiteral("/work.wav");
    touch(moved.tempPath);
    touch(moved.finalPath);
    touch(folder() + QStringLiteral("/Quendel_2025-03-04_09-15-00_1.wav"));
    EXPECT_EQ(moveRecordingToFinalURL(moved), folder() + QStringLiteral("/Quendel_2025-03-04_09-15-00_2.wav"));
    EXPECT_FALSE(QFileInfo::exists(moved.tempPath));

    EXPECT_THROW(moveRecordingToFinalURL(moved), std::exception); // its source is gone now
}

TEST(RecordingErrorTest, KeysAndTexts)
{
    const struct {
        RecordingError::Kind kind;
        const char *key;
        const char *text;
    } cases[] = {
        {RecordingError::microphoneDenied, "recording.error.microphone_denied",
         "Microphone access is required. Check that an input device is connected and not blocked in your sound "
         "settings."},
        {RecordingError::screenCaptureDenied, "recording.error.audio_capture_denied",
         "Audio capture access is required to record system audio. Check that the sound server allows recording its "
         "output."},
        {RecordingError::systemAudioUnavailable, "recording.error.system_audio_unavailable",
         "System audio capture requires a running PulseAudio or PipeWire sound server."},
        {RecordingError::fileCreationFailed, "recording.error.file_creation_failed", "Unable to create the recording file."},
        {RecordingError::audioFormatUnsupported, "recording.error.audio_format_unsupported",
         "Unsupported audio format for recording."},
        {RecordingError::storageUnavailable, "recording.error.storage_unavailable", "Recording storage is unavailable."},
    };
    for (const auto &c : cases) {
        const RecordingError error(c.kind);
        EXPECT_EQ(error.localizationKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(error.text(), QString::fromUtf8(c.text));
    }
}
