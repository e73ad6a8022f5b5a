#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace quendel {

/// The sample layout of a track: interleaved frames of 32-bit float or 16-bit signed samples.
struct TrackAudioFormat {
    enum class Sample { Float32, Int16 };

    double sampleRate = 48000.0;
    int channels = 1;
    Sample sample = Sample::Float32;

    int bytesPerSample() const { return sample == Sample::Float32 ? 4 : 2; }
    int bytesPerFrame() const { return bytesPerSample() * (channels > 0 ? channels : 1); }
};

/// A stretch of a track between two changes of its timing: a move to another device, a
/// reconnection, or a lasting step in when its audio arrives. From `firstFrame` on the frames came
/// at `rate` against the host clock (none: at the nominal rate, as far as can be told), and they
/// began `stepNanos` later than the stretch before ran out, or, where `hostTime` tells when its
/// first frame was captured (a stretch that began at a change of device or server), there on the
/// take's clock, whatever the stretches before it came to. They came from `device` (a sound
/// server's source name; empty when not known); a stretch `tooShortToTellItsRate` may take the
/// rate its device showed elsewhere in the take.
struct ClockSpan {
    std::uint64_t firstFrame = 0;
    std::optional<double> rate;
    std::int64_t stepNanos = 0;
    QByteArray device = {};
    bool tooShortToTellItsRate = false;
    std::optional<std::uint64_t> hostTime = {};

    bool operator==(const ClockSpan &) const = default;
};

/// What a finished track file holds and when its audio was captured. Times are CLOCK_MONOTONIC
/// nanoseconds of the first frame of the first and of the last buffer appended.
struct TrackInfo {
    QString filePath;
    TrackAudioFormat format;
    std::uint64_t totalFrames = 0;
    std::optional<std::uint64_t> startHostTime;
    std::optional<std::uint64_t> endHostTime;
    std::optional<double> startSampleTime;
    std::optional<double> endSampleTime;
    /// How the frames lie on the host clock, measured over the take, in order of `firstFrame`
    /// (empty: at the nominal rate throughout); the mixer puts each span where it belongs.
    std::vector<ClockSpan> clockSpans;
    /// Frames were dropped because the ring was full; they were replaced by silence, so the
    /// timeline of the track is kept.
    bool didOverflow = false;
    std::uint64_t framesLostToOverflow = 0;
    /// The track ended early: a write failed or the disk ran out of room. `totalFrames` is what the
    /// file holds; `framesLostToWriteFailures` were handed over after that and not recorded.
    bool didFailWrite = false;
    std::uint64_t framesLostToWriteFailures = 0;
};

/// The monotonic clock the captures stamp their audio with, in nanoseconds.
std::uint64_t hostTimeNanos();

} // namespace quendel
