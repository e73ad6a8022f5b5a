// A writer whose drain stalls for longer than its ring holds, on a real capture: the audio after
// the stall keeps its place in time against a track that did not stall.

#include "audiofixtures.h"
#include "recording/audiotrackwriter.h"
#include "recording/pulsecapturestream.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

const TrackAudioFormat stereoFloat{48000.0, 2, TrackAudioFormat::Sample::Float32};

class WriterReceiver : public PulseCaptureStream::Receiver {
public:
    explicit WriterReceiver(AudioTrackWriter &writer)
        : m_writer(writer)
    {
    }
    void receive(const void *frames, std::uint32_t frameCount, std::uint64_t time) override
    {
        m_writer.append(frames, frameCount, time);
    }
    void receiveSilence(std::uint32_t frameCount, std::uint64_t time) override
    {
        m_writer.appendSilence(frameCount, time);
    }

private:
    AudioTrackWriter &m_writer;
};

PulseCaptureStream::Options monitorOptions(const char *name)
{
    PulseCaptureStream::Options options;
    options.streamName = name;
    options.restoreId = name;
    options.format = stereoFloat;
    options.source = PulseCaptureStream::Source::Named;
    options.sourceName = "speakers.monitor";
    return options;
}

} // namespace

TEST(AudioTrackWriterStallTest, StallLongerThanTheRingKeepsTheTimeline)
{
    QTemporaryDir folder;
    const QString burst = folder.filePath(QStringLiteral("burst.wav"));
    writeToneBurst(burst, stereoFloat, 0.2, 0.5, 660, 0.5);
    // The stalled writer drains for the first time after 15 s; its ring holds 10.9 s.
    AudioTrackWriter stalled(folder.filePath(QStringLiteral("stalled.caf")), stereoFloat, 15s);
    AudioTrackWriter steady(folder.filePath(QStringLiteral("steady.caf")), stereoFloat);
    stalled.start();
    steady.start();
    WriterReceiver stalledReceiver(stalled), steadyReceiver(steady);
    PulseCaptureStream stalledStream(monitorOptions("Stalled"));
    PulseCaptureStream steadyStream(monitorOptions("Steady"));
    const std::uint64_t startsBegan = hostTimeNanos();
    stalledStream.start(&stalledReceiver);
    steadyStream.start(&steadyReceiver);
    const double startsTook = double(hostTimeNanos() - startsBegan) / 1e9;

    processEventsFor(17s);
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), burst));
    processEventsFor(500ms);
    stalledStream.stop();
    steadyStream.stop();
    const TrackInfo stalledInfo = stalled.stop();
    const TrackInfo steadyInfo = steady.stop();

    EXPECT_TRUE(stalledInfo.didOverflow);
    EXPECT_GT(stalledInfo.framesLostToOverflow, 3u * 48000);
    EXPECT_FALSE(steadyInfo.didOverflow);
    const AudioData stalledAudio = readAudioFile(stalledInfo.filePath);
    const AudioData steadyAudio = readAudioFile(steadyInfo.filePath);
    EXPECT_EQ(stalledAudio.frames(), stalledInfo.totalFrames);
    ASSERT_TRUE(stalledInfo.startHostTime && steadyInfo.startHostTime);
    // The track lasts as long as the host clock says it ran, and both tracks start together.
    ASSERT_TRUE(stalledInfo.endHostTime);
    const double hostSpan = double(*stalledInfo.endHostTime - *stalledInfo.startHostTime) / 1e9;
    EXPECT_NEAR(double(stalledAudio.frames()) / 48000.0, hostSpan, 0.05);
    // Two streams started one after the other: their first buffers lie as far apart as the second
    // start took, which on a loaded machine can be a tenth of a second, and a few buffers more. The
    // burst check below allows for the offset either way, taking each track's start from its
    // stream's estimate, as the mixer does.
    const double startOffset = (double(*stalledInfo.startHostTime) - double(*steadyInfo.startHostTime)) / 1e9;
    EXPECT_NEAR(startOffset, 0.0, startsTook + 0.06) << "the starts took " << startsTook << " s";
    ASSERT_TRUE(stalledStream.startTimeEstimate() && steadyStream.startTimeEstimate());
    const double estimatedOffset =
        (double(*stalledStream.startTimeEstimate()) - double(*steadyStream.startTimeEstimate())) / 1e9;

    // The dropped span went in as silence of its exact length: the burst after it is where the
    // host clock says, within the estimates' few milliseconds.
    const std::optional<std::size_t> stalledBurst = firstFrameAbove(stalledAudio, 0.1f);
    const std::optional<std::size_t> steadyBurst = firstFrameAbove(steadyAudio, 0.1f);
    ASSERT_TRUE(stalledBurst && steadyBurst);
    const double stalledAt = double(*stalledBurst) / 48000.0 + estimatedOffset;
    EXPECT_NEAR(stalledAt, double(*steadyBurst) / 48000.0, 0.005);
    EXPECT_NEAR(toneFrequency(excerpt(stalledAudio, *stalledBurst + 480, *stalledBurst + 19200)), 660.0, 660.0 * 0.15);
}
