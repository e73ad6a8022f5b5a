#include "recording/capturetimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quendel;
using namespace std::chrono_literals;

namespace {

constexpr std::uint32_t buffer = 480;
constexpr std::uint64_t origin = 5'000'000'000;

class Recorder : public PulseCaptureStream::Receiver {
public:
    void receive(const void *, std::uint32_t frameCount, std::uint64_t) override { audio += frameCount; }
    void receiveSilence(std::uint32_t frameCount, std::uint64_t) override
    {
        silence += frameCount;
        silenceAt = audio;
        gaps.push_back(frameCount);
    }
    std::uint64_t audio = 0;
    std::uint64_t silence = 0;
    std::uint64_t silenceAt = 0;
    std::vector<std::uint64_t> gaps;
};

// A deterministic jitter of up to ±2 ms, as the server's reports have.
std::int64_t jitter(std::size_t i)
{
    return std::int64_t((i * 7919) % 4001) * 1000 - 2'000'000;
}

// `count` buffers 10 ms apart from `now` on, each captured about 9.5 ms before its read.
void deliverOnTime(CaptureTimeline &timeline, Recorder &receiver, std::uint64_t &now, std::size_t count)
{
    const std::vector<float> samples(buffer);
    for (std::size_t i = 0; i < count; ++i, now += 10'000'000)
        timeline.deliver(&receiver, samples.data(), buffer, now - 10'000'000 + std::uint64_t(jitter(i) / 4 + 500'000), now);
}

/// A timeline after two seconds on time, whose stream has just been moved to another device.
struct MovedTimeline {
    MovedTimeline()
    {
        deliverOnTime(timeline, receiver, now, 200);
        timeline.beginHold(CaptureTimeline::Discontinuity::Moved, &receiver);
    }
    CaptureTimeline timeline{"Test", 48000.0, 4, 3000ms, 500ms};
    Recorder receiver;
    std::uint64_t now = origin;
};

} // namespace

// Frames that come 200 ppm faster than nominal, reported with jitter and a stretch of reports a
// third of a second late: the fit finds the real rate.
TEST(CaptureTimelineTest, ClockRateIsFittedOverTheTakeDespiteJitterAndAStall)
{
    const double trueRate = 48000.0 * (1 + 200e-6);
    CaptureTimeline timeline("Test", 48000.0, 4);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    const std::size_t buffers = 120 * 100; // two minutes
    for (std::size_t i = 0; i < buffers; ++i) {
        const double frames = double(i) * buffer;
        std::int64_t reported = std::int64_t(origin) + std::int64_t(frames * 1e9 / trueRate) + jitter(i);
        if (i >= 6000 && i < 6300)
            reported -= 330'000'000; // a latency report a third of a second off
        timeline.deliver(&receiver, samples.data(), buffer, std::uint64_t(reported), std::uint64_t(reported));
    }
    const std::vector<ClockSpan> spans = timeline.clockSpans();
    ASSERT_EQ(spans.size(), 1u); // the stall is no step
    ASSERT_TRUE(spans[0].rate);
    EXPECT_NEAR(*spans[0].rate, trueRate, 0.2);
    ASSERT_TRUE(timeline.startTimeEstimate());
    EXPECT_NEAR(double(*timeline.startTimeEstimate()), double(origin), 2e6);
}

// The first reports of a stream are a few milliseconds off for a while (here the first 40
// buffers): the start is the median of enough buffers to outweigh them. A move ends the start's
// buffers: what a device reports after it says nothing of when the track began.
TEST(CaptureTimelineTest, StartOutweighsTheFirstReportsAndEndsAtAMove)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 1000ms, 1000ms);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    std::uint64_t now = origin;
    for (std::size_t i = 0; i < 150; ++i, now += 10'000'000) {
        const std::uint64_t settling = i < 40 ? 3'000'000 : 0;
        timeline.deliver(&receiver, samples.data(), buffer, now + settling, now);
    }
    ASSERT_TRUE(timeline.startTimeEstimate());
    EXPECT_NEAR(double(*timeline.startTimeEstimate()), double(origin), 0.5e6);

    timeline.beginHold(CaptureTimeline::Discontinuity::Moved, &receiver);
    for (std::size_t i = 0; i < 300; ++i, now += 10'000'000)
        timeline.deliver(&receiver, samples.data(), buffer, now + 4'000'000, now); // within the spread
    EXPECT_NEAR(double(*timeline.startTimeEstimate()), double(origin), 0.5e6);
}

// A drift counts only where the fit knows it well: a short take whose reports wander slowly by
// a few milliseconds (which a line through them reads as hundreds of parts per million) is not
// resampled, nor is a take at the nominal rate; a real drift of 100 ppm over a minute is found.
TEST(CaptureTimelineTest, DriftCountsOnlyWhereItIsKnownWell)
{
    struct Case {
        const char *name;
        double seconds;
        double ppm;
        double wanderNanos; // the reports wander this far either way, over 14 s
        bool resampled;
    };
    for (const Case &take : {Case{"short and wandering", 12, 0, 3e6, false},
                             Case{"half a minute at the nominal rate", 30, 0, 0, false},
                             Case{"a minute at +100 ppm", 60, 100, 0, true}}) {
        CaptureTimeline timeline("Test", 48000.0, 4);
        Recorder receiver;
        const std::vector<float> samples(buffer);
        const double trueRate = 48000.0 * (1 + take.ppm * 1e-6);
        for (std::size_t i = 0; i < std::size_t(take.seconds * 100); ++i) {
            const double frames = double(i) * buffer;
            const auto noise = std::int64_t(take.wanderNanos * std::sin(2 * M_PI * double(i) / 1400.0)) + jitter(i * 31 + 7);
            const auto reported = std::uint64_t(std::int64_t(origin) + std::int64_t(frames * 1e9 / trueRate) + noise);
            timeline.deliver(&receiver, samples.data(), buffer, reported, reported);
        }
        const std::vector<ClockSpan> spans = timeline.clockSpans();
        ASSERT_EQ(spans.size(), 1u) << take.name;
        EXPECT_EQ(spans[0].rate.has_value(), take.resampled) << take.name << " " << spans[0].rate.value_or(0);
        if (take.resampled && spans[0].rate) {
            EXPECT_NEAR(*spans[0].rate, trueRate, 0.5) << take.name;
        }
    }
}

// After a discontinuity the audio comes later (or earlier) than the frames so far account for,
// and the first reports after it are far off: once they settle, the held audio is put where they
// say, behind silence, or with what would overlap dropped, whatever the kind of discontinuity. A
// rule that dropped overlaps only after a move left each followed switch of the output a few
// milliseconds later than the one before.
TEST(CaptureTimelineTest, HeldAudioIsPlacedOnTheSettledReports)
{
    using Kind = CaptureTimeline::Discontinuity;
    struct Case {
        Kind kind;
        std::int64_t shiftMs;
        std::uint64_t silence;
        std::int64_t addedFrames;
    };
    for (const Case &move : {Case{Kind::Moved, 30, 30 * 48, 30 * 48}, Case{Kind::Moved, -30, 0, -30 * 48},
                             Case{Kind::Moved, 4, 4 * 48, 4 * 48}, Case{Kind::Moved, -4, 0, -4 * 48},
                             Case{Kind::Rerouted, -12, 0, -12 * 48}, Case{Kind::Rerouted, 9, 9 * 48, 9 * 48},
                             Case{Kind::Reconnected, -6, 0, -6 * 48}}) {
        CaptureTimeline timeline("Test", 48000.0, 4, 1000ms, 1000ms);
        Recorder receiver;
        const std::vector<float> samples(buffer);
        std::uint64_t now = origin;
        for (std::size_t i = 0; i < 200; ++i, now += 10'000'000)
            timeline.deliver(&receiver, samples.data(), buffer, now + std::uint64_t(jitter(i) + 2'000'000), now);
        timeline.beginHold(move.kind, &receiver);
        EXPECT_TRUE(timeline.isHolding());
        for (std::size_t i = 0; i < 150; ++i, now += 10'000'000) {
            const std::int64_t transient = i < 50 ? -300'000'000 : 0;
            const auto reported = std::uint64_t(std::int64_t(now) + move.shiftMs * 1'000'000 + transient
                                                + jitter(i) + 2'000'000);
            timeline.deliver(&receiver, samples.data(), buffer, reported, now);
        }
        EXPECT_FALSE(timeline.isHolding()) << move.shiftMs;
        // Within a millisecond: the reports jitter by two.
        EXPECT_NEAR(double(receiver.silence), double(move.silence), 48.0) << move.shiftMs;
        if (move.silence > 0) {
            EXPECT_EQ(receiver.silenceAt, 200u * buffer);
        }
        EXPECT_NEAR(double(timeline.frames()), 350.0 * buffer + double(move.addedFrames), 48.0) << move.shiftMs;
    }
}

// The server may place a new stream on its device right after connecting: before the track's start
// is known there is nothing to re-anchor, and the audio flows on.
TEST(CaptureTimelineTest, MoveBeforeTheStartIsKnownIsNotHeld)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 1000ms);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    for (std::size_t i = 0; i < 5; ++i)
        timeline.deliver(&receiver, samples.data(), buffer, origin + i * 10'000'000, origin + i * 10'000'000);
    timeline.beginHold(CaptureTimeline::Discontinuity::Moved, &receiver);
    EXPECT_FALSE(timeline.isHolding());
    timeline.deliver(&receiver, samples.data(), buffer, origin + 50'000'000, origin + 50'000'000);
    EXPECT_EQ(receiver.audio, 6u * buffer);
}

// The server restarts 20 s into a take running at its nominal rate. The new server's reports keep
// settling after the hold that placed its audio: from then on they put the audio 3 ms later. A fit
// across the reconnection would read that step as a drift of some 200 ppm, and the mix would
// resample the whole track by it; fitted over the audio since the reconnection, the rate is the
// nominal one.
TEST(CaptureTimelineTest, ClockRateIsFittedAfreshAfterAReconnection)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 1000ms);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    std::uint64_t now = origin;
    for (std::size_t i = 0; i < 20 * 100; ++i, now += 10'000'000)
        timeline.deliver(&receiver, samples.data(), buffer, now, now);
    now += 2'000'000'000; // away for two seconds
    timeline.beginHold(CaptureTimeline::Discontinuity::Reconnected, &receiver);
    for (std::size_t i = 0; i < 12 * 100; ++i, now += 10'000'000) {
        const std::uint64_t settling = timeline.isHolding() ? 0 : 3'000'000;
        timeline.deliver(&receiver, samples.data(), buffer, now + settling, now);
    }

    EXPECT_NEAR(double(receiver.silence), 2.0 * 48000, 2.0);
    const std::vector<ClockSpan> spans = timeline.clockSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0], (ClockSpan{0, std::nullopt, 0}));
    EXPECT_NEAR(double(spans[1].firstFrame), 22.0 * 48000, 2.0); // after the gap's silence
    EXPECT_EQ(spans[1].rate, std::nullopt);
    EXPECT_EQ(spans[1].stepNanos, 0);
}

// A device clock that keeps time for half a minute, then a move to one 100 ppm fast: fitted as one
// clock that would be +50 ppm throughout; the move begins a clock of its own.
TEST(CaptureTimelineTest, MoveBeginsAClockOfItsOwn)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 1000ms, 500ms);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    std::uint64_t now = origin;
    std::uint64_t frames = 0;
    for (std::size_t i = 0; i < 30 * 100; ++i, now += 10'000'000, frames += buffer)
        timeline.deliver(&receiver, samples.data(), buffer, now + std::uint64_t(jitter(i) + 2'000'000), now);
    timeline.beginHold(CaptureTimeline::Discontinuity::Moved, &receiver);
    const double fastRate = 48000.0 * (1 + 100e-6);
    const std::uint64_t moved = now;
    for (std::size_t i = 0; i < 30 * 100; ++i, frames += buffer) {
        now = moved + std::uint64_t(double(i * buffer) * 1e9 / fastRate);
        timeline.deliver(&receiver, samples.data(), buffer, now + std::uint64_t(jitter(i) + 2'000'000), now);
    }

    const std::vector<ClockSpan> spans = timeline.clockSpans();
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].rate, std::nullopt);
    EXPECT_EQ(spans[1].firstFrame, 30u * 100 * buffer);
    ASSERT_TRUE(spans[1].rate);
    EXPECT_NEAR(*spans[1].rate, fastRate, 0.5);
}

// Half a minute on one device, three seconds on another, three back on the first: each stretch
// tells its device, and the two short ones are too short to tell their clock rates.
TEST(CaptureTimelineTest, EachStretchTellsItsDeviceAndWhetherItCanTellItsRate)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 1000ms, 500ms);
    Recorder receiver;
    std::uint64_t now = origin;
    timeline.noteDevice("desk");
    deliverOnTime(timeline, receiver, now, 3000);
    timeline.beginHold(CaptureTimeline::Discontinuity::Moved, &receiver);
    timeline.noteDevice("headset");
    deliverOnTime(timeline, receiver, now, 300);
    timeline.beginHold(CaptureTimeline::Discontinuity::Rerouted, &receiver);
    timeline.noteDevice("desk");
    deliverOnTime(timeline, receiver, now, 300);
    timeline.release(&receiver);

    const std::vector<ClockSpan> spans = timeline.clockSpans();
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(spans[0].device, "desk");
    EXPECT_EQ(spans[1].device, "headset");
    EXPECT_EQ(spans[2].device, "desk");
    EXPECT_FALSE(spans[0].tooShortToTellItsRate);
    EXPECT_TRUE(spans[1].tooShortToTellItsRate);
    EXPECT_TRUE(spans[2].tooShortToTellItsRate);
}

// Halfway through a take at the nominal rate the reports put the audio 5 ms later, and keep it
// there: a step, where it happened, and no slope.
TEST(CaptureTimelineTest, LastingStepInTheReportsIsAStep)
{
    struct Case {
        std::int64_t stepNanos;
    };
    for (const Case &step : {Case{5'000'000}, Case{-5'000'000}}) {
        CaptureTimeline timeline("Test", 48000.0, 4);
        Recorder receiver;
        const std::vector<float> samples(buffer);
        const std::size_t stepAt = 1503; // buffers
        for (std::size_t i = 0; i < 30 * 100; ++i) {
            const std::uint64_t now = origin + i * 10'000'000;
            const std::int64_t shift = i >= stepAt ? step.stepNanos : 0;
            timeline.deliver(&receiver, samples.data(), buffer, std::uint64_t(std::int64_t(now) + shift + jitter(i)),
                             now);
        }
        const std::vector<ClockSpan> spans = timeline.clockSpans();
        ASSERT_EQ(spans.size(), 2u) << step.stepNanos;
        EXPECT_EQ(spans[0], (ClockSpan{0, std::nullopt, 0}));
        EXPECT_EQ(spans[1].rate, std::nullopt);
        EXPECT_NEAR(double(spans[1].firstFrame), double(stepAt * buffer), 10.0 * buffer) << step.stepNanos;
        EXPECT_NEAR(double(spans[1].stepNanos), double(step.stepNanos), 0.5e6) << step.stepNanos;
    }
}

// The server goes away again 2 s after a reconnection, while the audio since is still held, and is
// away for another second: both outages are silence where they were, and the audio of each
// stretch sits where its own reports say. Held as one, the second outage was lost.
TEST(CaptureTimelineTest, LossWhileHoldingKeepsBothOutages)
{
    CaptureTimeline timeline("Test", 48000.0, 4, 3000ms);
    Recorder receiver;
    const std::vector<float> samples(buffer);
    std::uint64_t now = origin;
    const auto run = [&](double seconds) {
        for (std::size_t i = 0; i < std::size_t(seconds * 100); ++i, now += 10'000'000) {
            // Each server's first reports are a third of a second off.
            const std::int64_t settling = i < 30 ? -330'000'000 : 0;
            timeline.deliver(&receiver, samples.data(), buffer, std::uint64_t(std::int64_t(now) + settling + jitter(i)),
                             now);
        }
    };
    run(3);
    now += 1'500'000'000;
    timeline.beginHold(CaptureTimeline::Discontinuity::Reconnected, &receiver);
    run(2);
    now += 1'000'000'000;
    timeline.beginHold(CaptureTimeline::Discontinuity::Reconnected, &receiver);
    run(4);
    timeline.release(&receiver);

    EXPECT_NEAR(double(receiver.silence), 2.5 * 48000, 48.0);
    EXPECT_NEAR(double(timeline.frames()), 11.5 * 48000, 48.0);
}

// A headset made the default input as it appears: the stream is moved onto a device whose reports
// keep moving for over a second (here from 400 ms early to their settled value), well past the
// half second a move is held for. The audio waits for them to settle, and goes where they say
// then: 30 ms after the audio before the move. Placed on the first half second, it went hundreds
// of milliseconds off.
TEST(CaptureTimelineTest, MovedAudioWaitsForReportsThatStillMove)
{
    MovedTimeline moved;
    auto &[timeline, receiver, now] = moved;
    const std::vector<float> samples(buffer);
    now += 30'000'000;
    for (std::size_t i = 0; i < 300; ++i, now += 10'000'000) {
        const double unsettled = i < 120 ? 400e6 * (1.0 - double(i) / 120.0) : 0.0;
        const auto reported = std::uint64_t(std::int64_t(now) - 10'000'000 - std::int64_t(unsettled) + jitter(i) / 4 + 500'000);
        timeline.deliver(&receiver, samples.data(), buffer, reported, now);
        if (i == 60) {
            EXPECT_TRUE(timeline.isHolding()) << "placed on reports that still move";
        }
    }
    EXPECT_FALSE(timeline.isHolding());
    EXPECT_NEAR(double(receiver.silence), 30.0 * 48, 48.0);
    EXPECT_NEAR(double(timeline.frames()), 500.0 * buffer + 30.0 * 48, 48.0);
}

// A headset made the default output and input at once: the stream is moved onto its monitor, which
// gives nothing for two seconds (its sink had rendered that far ahead before anyone listened), and
// then audio on time, with reports whose latency falls by 0.4 ms every millisecond, from a second
// late to far ahead. The hold fills while they still move; the reads, steady all along, say where
// the audio belongs: behind two seconds of silence. On the latest reports it went 0.6 s late.
TEST(CaptureTimelineTest, MovedAudioWhoseReportsNeverSettleIsPlacedOnItsSteadyReads)
{
    MovedTimeline moved;
    auto &[timeline, receiver, now] = moved;
    const std::vector<float> samples(buffer);
    now += 2'000'000'000;
    for (std::size_t i = 0; i < 500; ++i, now += 10'000'000) {
        const std::int64_t falling = 1'000'000'000 - std::int64_t(i) * 4'000'000;
        const std::int64_t read = std::int64_t(now) + jitter(i) / 2;
        timeline.deliver(&receiver, samples.data(), buffer, std::uint64_t(read - 10'000'000 - falling), std::uint64_t(read));
    }
    EXPECT_FALSE(timeline.isHolding());
    ASSERT_EQ(receiver.gaps.size(), 1u);
    EXPECT_NEAR(double(receiver.gaps[0]), 2000.0 * 48, 96.0);
    EXPECT_NEAR(double(timeline.frames()), 700.0 * buffer + 2000.0 * 48, 96.0);
}

// The server is lost, back after a second, and lost again 1.3 s later, while the audio since it came
// back is held: the reports of that stretch never settled (here they are all 200 ms late, or a
// third of a second early). It goes where its reads say, with the latency the stream had before
// the loss, and both outages are silence where they were. Placed on its own reports, it lay that
// far off, and the second outage took up the difference (or, where the stretch came too late by
// more than the outage, the track came out longer than the take).
TEST(CaptureTimelineTest, HoldEndedByAnotherLossIsPlacedOnItsReads)
{
    struct Case {
        std::int64_t reportsOffNanos;
    };
    for (const Case &unsettled : {Case{200'000'000}, Case{-360'000'000}}) {
        CaptureTimeline timeline("Test", 48000.0, 4, 3000ms);
        Recorder receiver;
        const std::vector<float> samples(buffer);
        std::uint64_t now = origin;
        const auto run = [&](double seconds, std::int64_t off) {
            for (std::size_t i = 0; i < std::size_t(seconds * 100); ++i, now += 10'000'000) {
                const auto reported = std::uint64_t(std::int64_t(now) - 10'000'000 + off + jitter(i) / 4);
                timeline.deliver(&receiver, samples.data(), buffer, reported, now);
            }
        };
        run(3, 0);
        now += 1'000'000'000;
        timeline.beginHold(CaptureTimeline::Discontinuity::Reconnected, &receiver);
        run(1.3, unsettled.reportsOffNanos);
        now += 800'000'000;
        timeline.beginHold(CaptureTimeline::Discontinuity::Reconnected, &receiver);
        run(4, 0);
        timeline.release(&receiver);

        ASSERT_EQ(receiver.gaps.size(), 2u) << unsettled.reportsOffNanos;
        EXPECT_NEAR(double(receiver.gaps[0]), 1.0 * 48000, 96.0) << unsettled.reportsOffNanos;
        EXPECT_NEAR(double(receiver.gaps[1]), 0.8 * 48000, 96.0) << unsettled.reportsOffNanos;
        EXPECT_NEAR(double(timeline.frames()), 10.1 * 48000, 96.0) << unsettled.reportsOffNanos;
    }
}

// A switch from an output whose monitor plays its audio 171 ms after it is read (a headset) to one
// of 5 ms: the new stretch's first frames were captured while the old one's last 166 ms were, and
// all of that overlap goes, where at most 50 ms did and each round trip left the track further
// behind. An output back from a pause whose settled reports put its audio two seconds early is
// believed no further than the old output's latency explains. The stretch placed on its reports
// tells when its first frame was captured; one that was not tells nothing.
TEST(CaptureTimelineTest, OverlapAfterASwitchToALowerLatencyGoesAsFarAsTheLatencyExplains)
{
    struct Case {
        std::int64_t oldLeadMs; // how long after its read the old output's audio is played
        std::int64_t newLeadMs;
        double droppedMs;
        bool placed;
    };
    for (const Case &output : {Case{171, 5, 166, true}, Case{341, 5, 336, true}, Case{5, -2000, 50, false}}) {
        SCOPED_TRACE(output.oldLeadMs);
        CaptureTimeline timeline("Test", 48000.0, 4, 1000ms, 1000ms);
        Recorder receiver;
        const std::vector<float> samples(buffer);
        std::uint64_t now = origin;
        const auto deliverLeading = [&](std::int64_t leadMs, std::size_t count) {
            for (std::size_t i = 0; i < count; ++i, now += 10'000'000)
                timeline.deliver(&receiver, samples.data(), buffer,
                                 std::uint64_t(std::int64_t(now) - 10'000'000 + leadMs * 1'000'000 + jitter(i) / 4), now);
        };
        deliverLeading(output.oldLeadMs, 300);
        timeline.beginHold(CaptureTimeline::Discontinuity::Rerouted, &receiver);
        deliverLeading(output.newLeadMs, 200);
        ASSERT_FALSE(timeline.isHolding());

        EXPECT_EQ(receiver.silence, 0u);
        EXPECT_NEAR(500.0 * buffer - double(timeline.frames()), output.droppedMs * 48, 48.0);
        const std::vector<ClockSpan> spans = timeline.clockSpans();
        ASSERT_EQ(spans.size(), 2u);
        EXPECT_FALSE(spans[0].hostTime);
        ASSERT_EQ(spans[1].hostTime.has_value(), output.placed);
        if (output.placed) {
            // The new output's first frame was read at 3 s and played 5 ms before that, less a
            // buffer; the first one kept came the dropped frames later.
            const double dropped = 500.0 * buffer - double(timeline.frames());
            EXPECT_NEAR(double(*spans[1].hostTime), double(origin) + 3e9 - 5e6 + dropped / 48000.0 * 1e9, 1e6);
        }
    }
}
