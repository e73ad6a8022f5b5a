#include "audiofixtures.h"
#include "core/error.h"
#include "recording/combinedaudiorecorder.h"
#include "recording/offlinealignmixerror.h"
#include "recording/recordingdestination.h"
#include "recording/recordingerror.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class CombinedAudioRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(recordingsFolderPath()).removeRecursively(); }

    static QStringList recordings()
    {
        return QDir(recordingsFolderPath()).entryList(QDir::Files, QDir::Name);
    }
};

} // namespace

TEST_F(CombinedAudioRecorderTest, StartAndStopLeaveOneStereoFloatWaveAndNoTracks)
{
    std::atomic<int> zeros{0};
    CombinedAudioRecorder recorder([&](float level) {
        if (level == 0.0f)
            ++zeros;
    });
    QElapsedTimer outer;
    outer.start();
    const QString path = await(recorder.start());
    QElapsedTimer inner;
    inner.start();
    EXPECT_EQ(QFileInfo(path).path(), recordingsFolderPath());
    EXPECT_EQ(await(recorder.start()), path); // already recording: the same recording
    processEventsFor(500ms);
    const qint64 innerMs = inner.elapsed();
    const std::optional<QString> finished = await(recorder.stop());
    const qint64 outerMs = outer.elapsed();

    ASSERT_TRUE(finished);
    EXPECT_EQ(*finished, path);
    EXPECT_EQ(recordings(), QStringList{QFileInfo(path).fileName()});
    const std::optional<AudioFileInfo> info = audioFileInfo(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channels, 2);
    EXPECT_EQ(info->sampleRate, 48000);
    EXPECT_EQ(info->format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
    // From somewhere in the start to somewhere in the stop (on a loaded machine the half second
    // waited runs over), give or take a few buffers.
    EXPECT_GE(double(info->frames) / 48.0, double(innerMs) - 50) << innerMs << " … " << outerMs << " ms";
    EXPECT_LE(double(info->frames) / 48.0, double(outerMs) + 50) << innerMs << " … " << outerMs << " ms";
    EXPECT_GE(zeros.load(), 1);

    EXPECT_FALSE(await(recorder.stop())); // nothing left to stop
}

TEST_F(CombinedAudioRecorderTest, FailedMixKeepsBothTracksAndNoWave)
{
    CombinedAudioRecorder::Options options;
    options.mixer = [](const std::optional<TrackInfo> &, const std::optional<TrackInfo> &, const QString &output) {
        QFile partial(output);
        partial.open(QIODevice::WriteOnly);
        throw OfflineAlignMixError(OfflineAlignMixError::outputCreateFailed, 5);
    };
    CombinedAudioRecorder recorder({}, options);
    const QString path = await(recorder.start());
    processEventsFor(200ms);
    EXPECT_FALSE(await(recorder.stop()));

    const QString base = QFileInfo(path).completeBaseName();
    EXPECT_EQ(recordings(), (QStringList{base + QStringLiteral("_mic.caf"), base + QStringLiteral("_system.caf")}));
}

TEST_F(CombinedAudioRecorderTest, RefusedMicrophoneFailsTheStartAndLeavesNoFile)
{
    CombinedAudioRecorder::Options options;
    options.microphoneSource = "nosuchsource";
    CombinedAudioRecorder recorder({}, options);
    try {
        await(recorder.start());
        FAIL() << "no error";
    } catch (const RecordingError &error) {
        EXPECT_EQ(error.kind(), RecordingError::microphoneDenied);
    }
    EXPECT_TRUE(recordings().isEmpty()) << recordings().join(QLatin1Char(' ')).toStdString();
}

TEST_F(CombinedAudioRecorderTest, StartCancelledWhileCaptureStartsLeavesNoFile)
{
    CombinedAudioRecorder recorder;
    CancellationToken token;
    QCoro::Task<QString> start = recorder.start(token);
    token.cancel(); // the capture is starting on the recorder's thread now
    try {
        await(std::move(start));
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_TRUE(error.isCancellation());
    }
    EXPECT_TRUE(recordings().isEmpty()) << recordings().join(QLatin1Char(' ')).toStdString();
}

// Both captures on the same monitor hear the same click: after alignment it is one click.
TEST_F(CombinedAudioRecorderTest, OneClickHeardByBothCapturesIsOneClickInTheMix)
{
    QTemporaryDir folder;
    const QString click = folder.filePath(QStringLiteral("click.wav"));
    writeAudioFile(click, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 4800 + 480 + 4800,
                   [](std::size_t frame, int) { return frame >= 4800 && frame < 4800 + 480 ? 0.5f : 0.0f; });
    CombinedAudioRecorder::Options options;
    options.microphoneSource = "speakers.monitor";
    CombinedAudioRecorder recorder({}, options);
    await(recorder.start());
    processEventsFor(300ms);
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), click));
    processEventsFor(300ms);
    const std::optional<QString> path = await(recorder.stop());
    ASSERT_TRUE(path);

    // Aligned, both tracks add up to 0.707 over the click; an offset of d shows as two steps of
    // half that height, each d long.
    const std::vector<ClickInMix> clicks = clicksInMix(readAudioFile(*path), 0.2f, 0.6f);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_GT(clicks[0].overlapping, 400u);
    EXPECT_LT(clicks[0].halfHeight, 2u * 48u) << "offset of about " << clicks[0].halfHeight / 2 << " frames";
}
