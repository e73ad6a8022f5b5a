#include "audiofixtures.h"
#include "core/applog.h"
#include "recording/offlinealignmixer.h"
#include "recording/offlinealignmixerror.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace quendel;
using namespace quendel::test;

namespace {

constexpr float gain = 0.70710677f;
const TrackAudioFormat stereo48k{48000.0, 2, TrackAudioFormat::Sample::Float32};
const TrackAudioFormat mono48k16{48000.0, 1, TrackAudioFormat::Sample::Int16};
const TrackAudioFormat mono44k16{44100.0, 1, TrackAudioFormat::Sample::Int16};

class OfflineAlignMixerTest : public ::testing::Test {
protected:
    QString file(const char *name) const { return folder.filePath(QString::fromUtf8(name)); }
    QTemporaryDir folder;
    QString output = file("mix.wav");
};

bool channelsEqual(const AudioData &audio)
{
    for (std::size_t i = 0; i < audio.frames(); ++i)
        if (audio.sample(i, 0) != audio.sample(i, 1))
            return false;
    return true;
}

} // namespace

TEST(OfflineAlignMixerRulesTest, FrameCountConversion)
{
    const struct {
        std::uint64_t frames;
        double source, target;
        std::int64_t expected;
    } cases[] = {
        {441000, 44100, 48000, 480000},
        {1, 44100, 48000, 1}, // 1.088… rounds to 1
        {0, 44100, 48000, 0},
        {1000, 0, 48000, 0},
        {48000, 48000, 48000, 48000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OfflineAlignMixer::convertFrameCount(c.frames, c.source, c.target), c.expected) << c.frames;
}

TEST(OfflineAlignMixerRulesTest, PadsFollowTheLaterStart)
{
    TrackInfo system, microphone;
    system.startHostTime = 5'000'000'000;
    microphone.startHostTime = 5'500'000'000;
    auto pads = OfflineAlignMixer::pads(system, microphone, 48000);
    EXPECT_EQ(pads.system, 0);
    EXPECT_EQ(pads.microphone, 24000);

    microphone.startHostTime = 4'750'000'000;
    pads = OfflineAlignMixer::pads(system, microphone, 48000);
    EXPECT_EQ(pads.system, 12000);
    EXPECT_EQ(pads.microphone, 0);

    microphone.startHostTime.reset();
    pads = OfflineAlignMixer::pads(system, microphone, 48000);
    EXPECT_EQ(pads.system, 0);
    EXPECT_EQ(pads.microphone, 0);
}

TEST_F(OfflineAlignMixerTest, LaterLowerRateTrackIsPaddedAndResampled)
{
    TrackInfo system = writeAudioFile(file("system.caf"), stereo48k, 48000, [](std::size_t, int) { return 0.0f; });
    TrackInfo microphone = writeTone(file("mic.caf"), mono44k16, 1.0, 1000, 0.5);
    system.startHostTime = 10'000'000'000;
    microphone.startHostTime = 10'500'000'000;

    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    EXPECT_EQ(mix.sampleRate, 48000);
    ASSERT_EQ(mix.channels, 2);
    EXPECT_NEAR(double(mix.frames()), 24000 + 48000, 2);
    EXPECT_EQ(peak(mix, 0, 24000), 0.0f);
    EXPECT_GT(peak(mix, 24000, 24100), 0.1f);
    EXPECT_NEAR(peak(mix, 25000, 70000), 0.5 * gain, 0.01);
    AudioData tone = mix;
    tone.samples.assign(mix.samples.begin() + 2 * 25000, mix.samples.begin() + 2 * 70000);
    EXPECT_NEAR(toneFrequency(tone), 1000.0, 1.0);
    EXPECT_TRUE(channelsEqual(mix));
}

namespace {

// The largest distance of channel 0 of `mix` from `ideal(frame)`, away from the ends, and where.
std::pair<double, std::size_t> worstDeviation(const AudioData &mix, const std::function<double(std::size_t)> &ideal)
{
    std::pair<double, std::size_t> worst{0.0, 0};
    for (std::size_t i = 1000; i + 1000 < mix.frames(); ++i) {
        const double deviation = std::fabs(mix.sample(i) - ideal(i));
        if (deviation > worst.first)
            worst = {deviation, i};
    }
    return worst;
}

} // namespace

// The conversion runs in pieces of a few seconds: a long tone must come out as one clean sine,
// without a step where the pieces meet.
TEST_F(OfflineAlignMixerTest, LongConversionHasNoSeams)
{
    const TrackInfo microphone = writeTone(file("mic.caf"), TrackAudioFormat{44100.0, 1, TrackAudioFormat::Sample::Float32},
                                           12.0, 1000, 0.5);
    const TrackInfo system = writeAudioFile(file("system.caf"), stereo48k, 0, {});
    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    ASSERT_NEAR(double(mix.frames()), 12 * 48000, 2);
    const auto [worst, at] = worstDeviation(
        mix, [](std::size_t i) { return 0.5 * gain * std::sin(2 * M_PI * 1000.0 * double(i) / 48000.0); });
    EXPECT_LT(worst, 2e-3) << "at frame " << at;
}

// Each conversion worker reuses its buffers from piece to piece: a track of many more pieces than
// the workers hold at once must still come out whole and in order. A rising sweep tells every
// moment apart, so a piece out of place, twice, or overwritten before it was mixed shows.
TEST_F(OfflineAlignMixerTest, ConversionOfManyPiecesKeepsEveryPieceInPlace)
{
    const double seconds = std::max(30.0, 10.0 * std::thread::hardware_concurrency() + 15.0);
    const auto sweep = [seconds](double t) { return 0.5 * std::sin(2 * M_PI * (200.0 * t + 800.0 * t * t / seconds)); };
    const TrackAudioFormat mono44k{44100.0, 1, TrackAudioFormat::Sample::Float32};
    const TrackInfo microphone = writeAudioFile(file("mic.caf"), mono44k, std::size_t(seconds * 44100),
                                                [&](std::size_t i, int) { return float(sweep(double(i) / 44100.0)); });
    const TrackInfo system = writeAudioFile(file("system.caf"), stereo48k, 0, {});
    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    ASSERT_NEAR(double(mix.frames()), seconds * 48000, 2);
    const auto [worst, at] = worstDeviation(mix, [&](std::size_t i) { return gain * sweep(double(i) / 48000.0); });
    EXPECT_LT(worst, 2e-3) << "at frame " << at;
}

TEST_F(OfflineAlignMixerTest, EachTrackContributesItsLoudestChannel)
{
    const float left[] = {0.2f, 0.5f, 0.5f, 0.0f};
    const float right[] = {-0.6f, -0.5f, 0.5f, 0.0f};
    const float mic[] = {0.1f, 0.0f, 0.5f, -0.25f};
    const TrackInfo system = writeAudioFile(file("system.caf"), stereo48k, 4,
                                            [&](std::size_t i, int c) { return c == 0 ? left[i] : right[i]; });
    const TrackInfo microphone = writeAudioFile(file("mic.caf"), TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32},
                                                4, [&](std::size_t i, int) { return mic[i]; });

    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    ASSERT_EQ(mix.frames(), 4u);
    const float expected[] = {(-0.6f + 0.1f) * gain, 0.5f * gain, 1.0f * gain, -0.25f * gain};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(mix.sample(i, 0), expected[i], 1e-6) << i;
        EXPECT_EQ(mix.sample(i, 1), mix.sample(i, 0)) << i;
    }
}

// Two full-scale tracks in phase add up to 1.414: the mix is limited to full scale, announced in
// the log, and stays the same tone.
TEST_F(OfflineAlignMixerTest, SumPastFullScaleIsLimitedNotClipped)
{
    const TrackInfo system = writeTone(file("system.caf"), stereo48k, 1.0, 440, 1.0);
    const TrackInfo microphone = writeTone(file("mic.caf"), TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32},
                                           1.0, 440, 1.0);
    const LogCapture logged(LogCapture::OtherThreads::Include);

    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    ASSERT_EQ(mix.frames(), 48000u);
    EXPECT_LE(peak(mix), 1.0f);
    const float level = peak(mix, 4800, 43200);
    EXPECT_GT(level, 0.99f);
    // A steady tone gets a steady gain: the limited sine is still the same sine.
    for (std::size_t i = 4800; i < 43200; ++i) {
        const double ideal = std::sin(2 * M_PI * 440.0 * double(i) / 48000.0);
        ASSERT_NEAR(mix.sample(i), ideal * double(level), 2e-3) << i;
    }
    EXPECT_EQ(logged.linesContaining(QStringLiteral("past full scale")).size(), 1) << logged.text().toStdString();
}

// One track's clock ran 200 ppm fast: a minute holds 12 ms more of its frames. With the rate it
// really had, a click both tracks heard near the end lines up within 2 ms in the mix.
TEST_F(OfflineAlignMixerTest, DriftingTrackIsBroughtBackOntoTheHostClock)
{
    const double trueRate = 48000.0 * (1 + 200e-6);
    const TrackAudioFormat mono48k{48000.0, 1, TrackAudioFormat::Sample::Float32};
    constexpr std::size_t click = 480; // 10 ms
    const auto clickAt = [](double rate) { return std::size_t(std::llround(59.0 * rate)); };
    const auto withClick = [&](double rate) {
        const std::size_t at = clickAt(rate);
        return [at](std::size_t frame, int) { return frame >= at && frame < at + click ? 0.6f : 0.0f; };
    };
    TrackInfo system = writeAudioFile(file("system.caf"), mono48k, 60 * 48000, withClick(48000.0));
    TrackInfo microphone = writeAudioFile(file("mic.caf"), mono48k, std::size_t(60 * trueRate), withClick(trueRate));
    system.startHostTime = microphone.startHostTime = 1'000'000'000;
    const auto overlap = [&](const TrackInfo &mic) {
        OfflineAlignMixer::mix(system, mic, output);
        const AudioData mix = readAudioFile(output);
        std::size_t both = 0;
        for (std::size_t i = clickAt(48000.0) - 4800; i < std::min(mix.frames(), clickAt(48000.0) + 4800); ++i)
            both += std::fabs(mix.sample(i)) > 0.7f ? 1 : 0;
        return both;
    };

    EXPECT_EQ(overlap(microphone), 0u); // the drift as it is: the clicks miss each other
    microphone.clockSpans = {ClockSpan{0, trueRate, 0}};
    EXPECT_GE(overlap(microphone), click - 96); // aligned within 2 ms
}

// A track in two spans: half a minute on the host clock, then (after a move) 5 ms earlier and at
// +100 ppm. Each span is put where it belongs and converted from its own rate: the clicks both
// tracks heard line up within a millisecond before and after the move.
TEST_F(OfflineAlignMixerTest, EachClockSpanIsPlacedAndConvertedOnItsOwn)
{
    const TrackAudioFormat mono48k{48000.0, 1, TrackAudioFormat::Sample::Float32};
    constexpr std::size_t click = 480; // 10 ms
    const double clicks[] = {5, 15, 25, 35, 45, 55}; // seconds of host time
    const std::size_t moveFrame = 30 * 48000;
    const double fastRate = 48000.0 * (1 + 100e-6);
    // Host time of a frame of the microphone track.
    const auto micTime = [&](std::size_t frame) {
        return frame < moveFrame ? double(frame) / 48000.0
                                 : 30.0 - 0.005 + double(frame - moveFrame) / fastRate;
    };
    const auto clickAt = [&](double time) {
        for (double at : clicks)
            if (time >= at && time < at + double(click) / 48000.0)
                return 0.6f;
        return 0.0f;
    };
    const TrackInfo system = writeAudioFile(file("system.caf"), mono48k, 60 * 48000,
                                            [&](std::size_t frame, int) { return clickAt(double(frame) / 48000.0); });
    TrackInfo microphone = writeAudioFile(file("mic.caf"), mono48k, moveFrame + std::size_t(29.99 * fastRate),
                                          [&](std::size_t frame, int) { return clickAt(micTime(frame)); });
    const auto overlaps = [&](const TrackInfo &mic) {
        OfflineAlignMixer::mix(system, mic, output);
        const AudioData mix = readAudioFile(output);
        std::vector<std::size_t> both;
        for (double at : clicks) {
            std::size_t count = 0;
            for (auto i = std::size_t(at * 48000) - 2400; i < std::size_t(at * 48000) + 2400 + click; ++i)
                count += i < mix.frames() && std::fabs(mix.sample(i)) > 0.7f ? 1 : 0;
            both.push_back(count);
        }
        return both;
    };

    // As one clock at the nominal rate, the clicks after the move miss each other.
    const std::vector<std::size_t> unplaced = overlaps(microphone);
    for (std::size_t i = 3; i < std::size(clicks); ++i)
        EXPECT_LE(unplaced[i], click - 200) << clicks[i];
    microphone.clockSpans = {ClockSpan{0, std::nullopt, 0}, ClockSpan{moveFrame, fastRate, -5'000'000}};
    const std::vector<std::size_t> placed = overlaps(microphone);
    for (std::size_t i = 0; i < std::size(clicks); ++i)
        EXPECT_GE(placed[i], click - 48) << clicks[i];
}

// The system audio spent its last two seconds on the desk microphone's device, too short to tell
// that device's clock; the microphone recorded there all take long and told it: 1% fast. The short
// stretch is converted at that rate, and a click both heard at 11.5 s lies at one place; at the
// nominal rate it came 15 ms late.
TEST_F(OfflineAlignMixerTest, AShortStretchIsConvertedAtTheRateItsDeviceShowedInTheOtherTrack)
{
    const TrackAudioFormat mono48k{48000.0, 1, TrackAudioFormat::Sample::Float32};
    constexpr std::size_t click = 480;
    const double fastRate = 48000.0 * 1.01;
    const auto clickAt = [&](double time) {
        for (const double at : {5.0, 11.5})
            if (time >= at && time < at + double(click) / 48000.0)
                return 0.6f;
        return 0.0f;
    };
    const std::size_t switchFrame = 10 * 48000;
    TrackInfo system = writeAudioFile(file("system.caf"), mono48k, switchFrame + std::size_t(2 * fastRate),
                                      [&](std::size_t frame, int) {
                                          return clickAt(frame < switchFrame ? double(frame) / 48000.0
                                                                             : 10.0 + double(frame - switchFrame) / fastRate);
                                      });
    system.clockSpans = {ClockSpan{0, std::nullopt, 0, "speakers.monitor", false},
                         ClockSpan{switchFrame, std::nullopt, 0, "desk", true}};
    TrackInfo microphone = writeAudioFile(file("mic.caf"), mono48k, std::size_t(12 * fastRate),
                                          [&](std::size_t frame, int) { return clickAt(double(frame) / fastRate); });
    microphone.clockSpans = {ClockSpan{0, fastRate, 0, "desk", false}};

    OfflineAlignMixer::mix(system, microphone, output);
    const AudioData mix = readAudioFile(output);
    for (const double at : {5.0, 11.5}) {
        std::size_t both = 0;
        for (auto i = std::size_t(at * 48000) - 2400; i < std::size_t(at * 48000) + 2400 + click; ++i)
            both += i < mix.frames() && std::fabs(mix.sample(i)) > 0.7f ? 1 : 0;
        EXPECT_GE(both, click - 48) << at;
    }
}

TEST_F(OfflineAlignMixerTest, TwoEmptyTracksGiveAnEmptyWave)
{
    const TrackInfo system = writeAudioFile(file("system.caf"), stereo48k, 0, {});
    const TrackInfo microphone = writeAudioFile(file("mic.caf"), mono48k16, 0, {});
    OfflineAlignMixer::mix(system, microphone, output);
    const std::optional<AudioFileInfo> info = audioFileInfo(output);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frames, 0);
    EXPECT_EQ(info->channels, 2);
    // Below 4 GiB the RF64 file is written as plain (extensible) WAVE.
    const int container = info->format & SF_FORMAT_TYPEMASK;
    EXPECT_TRUE(container == SF_FORMAT_WAVEX || container == SF_FORMAT_WAV);
    EXPECT_EQ(info->format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT);
}

TEST_F(OfflineAlignMixerTest, UnreadableTrackIsLoggedAndTheOtherMixedAlone)
{
    TrackInfo system = writeTone(file("system.caf"), stereo48k, 0.5, 440, 0.5);
    TrackInfo microphone = system;
    microphone.filePath = file("gone.caf");
    system.startHostTime = 1'000'000'000;
    microphone.startHostTime = 2'000'000'000;
    const LogCapture logged(LogCapture::OtherThreads::Include);

    OfflineAlignMixer::mix(system, microphone, output);

    const AudioData mix = readAudioFile(output);
    EXPECT_EQ(mix.frames(), 24000u); // no pad for a track that is not there
    EXPECT_NEAR(peak(mix), 0.5 * gain, 0.001);
    const QString log = logged.text();
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] [recording] Unable to read the microphone track"))) << log.toStdString();
}

TEST_F(OfflineAlignMixerTest, MissingTrackLeavesTheOtherAlone)
{
    TrackInfo microphone = writeTone(file("mic.caf"), mono48k16, 0.25, 440, 0.5);
    microphone.startHostTime = 2'000'000'000;
    OfflineAlignMixer::mix(std::nullopt, microphone, output);
    const AudioData mix = readAudioFile(output);
    EXPECT_EQ(mix.frames(), 12000u);
    EXPECT_NEAR(peak(mix), 0.5 * gain, 0.001);
}

TEST_F(OfflineAlignMixerTest, NoReadableTrackOrNoOutputFails)
{
    TrackInfo missing = writeTone(file("system.caf"), stereo48k, 0.1, 440, 0.5);
    missing.filePath = file("gone.caf");
    try {
        OfflineAlignMixer::mix(missing, missing, output);
        FAIL() << "no error";
    } catch (const OfflineAlignMixError &error) {
        EXPECT_EQ(error.kind(), OfflineAlignMixError::fileOpenFailed);
        EXPECT_EQ(error.localizationKey(), QStringLiteral("audio.error.file_open_failed"));
        EXPECT_EQ(error.text(), QStringLiteral("Unable to open audio file. code=%1.").arg(error.status()));
    }

    const TrackInfo good = writeTone(file("system.caf"), stereo48k, 0.1, 440, 0.5);
    try {
        OfflineAlignMixer::mix(good, good, file("no/such/folder/mix.wav"));
        FAIL() << "no error";
    } catch (const OfflineAlignMixError &error) {
        EXPECT_EQ(error.kind(), OfflineAlignMixError::outputCreateFailed);
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("Unable to create mixed audio file. code=")));
    }
}
