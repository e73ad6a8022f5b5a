#pragma once

#include "recording/clockfit.h"
#include "recording/pulsecapturestream.h"

#include <QByteArray>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace quendel {

/// Keeps the frames of one capture where the host clock says they belong. Every buffer's first
/// frame time (read time minus reported latency) against the frames before it gives one estimate
/// of when the track began; their median is the track's start. After a discontinuity (the stream
/// reconnected, was connected anew to another device, or was moved to another device) the
/// server's latency reports are off for a while (by a third of a second after a reconnection, and
/// for seconds on a device that was idle until the stream came): the timeline holds the audio that
/// arrives until the reports have settled, then puts it where the settled estimates say, with
/// silence for a gap before it or dropping what would overlap, whatever the kind of discontinuity.
/// A discontinuity (or the stop) while holding places what is held before it: on its reports, or,
/// when the server came back too recently for them to have settled, where its reads say, with the
/// latency the stream had before. A hold that filled while its reports still moved, far from its
/// steady reads (a device whose reports drift by seconds), goes where its reads say too. Each
/// stretch between discontinuities is a clock of its own: its drift is fitted apart from the
/// others'. Runs on the stream's thread; holds no lock.
class CaptureTimeline {
public:
    enum class Discontinuity { Reconnected, Rerouted, Moved };

    CaptureTimeline(QByteArray streamName, double sampleRate, std::uint32_t bytesPerFrame,
                    std::chrono::milliseconds holdSpan = std::chrono::milliseconds(3000),
                    std::chrono::milliseconds moveHoldSpan = std::chrono::milliseconds(500));

    void reset();

    /// Audio from here on is held, for `holdSpan` (`moveHoldSpan` after a move: the reports are
    /// usually right again at once, and the level meters wait for the held audio) from when it
    /// flows again, and on until its estimates no longer move (or the hold is full). Audio held
    /// when it comes is placed first. A move before the track's start is known is no
    /// discontinuity.
    void beginHold(Discontinuity kind, PulseCaptureStream::Receiver *receiver);
    bool isHolding() const { return m_holding; }
    /// Places what is held now, on what is known (at a stop).
    void release(PulseCaptureStream::Receiver *receiver);
    /// The device the stream records from now on (a source's name): each stretch tells its
    /// device, so that one too short to tell its clock rate can take the rate shown elsewhere.
    void noteDevice(const char *name);

    /// Hands a buffer on, or holds it. `data` null stands for frames the server could not deliver.
    void deliver(PulseCaptureStream::Receiver *receiver, const void *data, std::uint32_t frames,
                 std::uint64_t firstFrameTime, std::uint64_t now);

    /// Frames of the track so far, silence included.
    std::uint64_t frames() const { return m_frames; }
    /// When the track's first frame was captured: the median of what the first buffers (up to the
    /// first discontinuity) say.
    std::optional<std::uint64_t> startTimeEstimate() const;
    /// How the frames lie on the host clock: for each stretch between discontinuities, a line
    /// fitted through the track's start as estimated every few buffers (see `ClockFit`), with the
    /// points that stray (a stall, a late report) left out.
    std::vector<ClockSpan> clockSpans() const;

private:
    static constexpr std::size_t window = 64;
    // Estimates of the held audio's start that are taken together, in a ring of `window`.
    static constexpr std::size_t settleRun = 24;
    // The start is the median of more buffers than that: the first reports take a while to
    // settle, and two captures of one device must agree on it to the millisecond.
    static constexpr std::size_t startWindow = 256;
    using Estimates = std::array<std::int64_t, window>;
    template <std::size_t N>
    static std::int64_t median(std::array<std::int64_t, N> estimates, std::size_t count);

    /// Whether the held audio's latest `estimates` (on its reports, or on its reads) no longer move
    /// by more than `within`.
    bool holdSettled(const Estimates &estimates, std::int64_t within) const;
    /// The median of the held audio's latest `estimates`, leaving out the `skipLatest` latest.
    std::int64_t heldStartEstimate(const Estimates &estimates, std::size_t skipLatest) const;
    /// When the first held frame was captured, on what can be trusted of the hold.
    std::int64_t heldStart() const;
    void notePoint();
    void restartClockFit();
    /// A new stretch from the next frame on; `hostTime`: when that frame was captured, where the
    /// reports can tell it.
    void beginSpan(std::optional<std::uint64_t> hostTime);
    void pass(PulseCaptureStream::Receiver *receiver, const void *data, std::uint32_t frames,
              std::uint64_t firstFrameTime);
    std::uint64_t nanosFor(std::uint64_t frames) const;

    const QByteArray m_streamName;
    const double m_rate;
    const std::uint32_t m_bytesPerFrame;
    const std::chrono::milliseconds m_holdSpan;
    const std::chrono::milliseconds m_moveHoldSpan;
    const std::size_t m_holdCapacity;
    std::unique_ptr<std::byte[]> m_held;

    std::uint64_t m_frames = 0;
    std::array<std::int64_t, startWindow> m_startEstimates{};
    std::size_t m_startCount = 0;
    // A discontinuity ends the start's estimates: those after it are of another device or server.
    bool m_startClosed = false;
    // The latest estimates of the track's start, a ring: the reference a hold is measured against.
    Estimates m_recent{};
    std::size_t m_recentCount = 0;

    // Points for the clock fit: each the median of the estimates since the point before (the
    // latest `window` of them), tagged with its stretch. When full, every other point goes and
    // points come half as often.
    static constexpr std::size_t fitCapacity = 4096;
    static constexpr std::size_t firstPassesPerPoint = 16;
    static constexpr std::size_t mostSpans = 64;
    std::unique_ptr<ClockFit::Point[]> m_points{new ClockFit::Point[fitCapacity]};
    std::unique_ptr<std::uint8_t[]> m_pointSpans{new std::uint8_t[fitCapacity]};
    std::size_t m_pointCount = 0;
    std::size_t m_passesPerPoint = firstPassesPerPoint;
    std::size_t m_passesSincePoint = 0;
    // Frames before each estimate in `m_recent`, at the same place.
    std::array<std::uint64_t, window> m_pointFrames{};
    // First frames of the stretches between discontinuities, and their devices.
    std::array<std::uint64_t, mostSpans> m_spanStarts{};
    std::array<QByteArray, mostSpans> m_spanDevices{};
    std::array<std::optional<std::uint64_t>, mostSpans> m_spanHostTimes{};
    QByteArray m_device;
    std::size_t m_spanCount = 1;

    bool m_holding = false;
    Discontinuity m_discontinuity = Discontinuity::Reconnected;
    std::uint64_t m_holdUntil = 0;
    std::uint64_t m_heldFrames = 0;
    // Estimates of when the first held frame was captured, a ring: on the reports, and on the
    // times of the reads alone (the latency still to be taken off).
    Estimates m_holdEstimates{};
    Estimates m_holdReads{};
    std::size_t m_holdCount = 0;
    std::uint64_t m_lastHeldRead = 0;
    // When the last buffer outside holds was read.
    std::uint64_t m_lastRead = 0;
    // How long before its read each buffer outside holds was captured, a ring.
    Estimates m_latencies{};
    std::size_t m_latencyCount = 0;
};

} // namespace quendel
