#pragma once

#include "recording/trackinfo.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace quendel {

/// Turns a segment's two finished tracks into one WAVE file: both are brought to the higher of
/// their rates, the later one is delayed by the difference of their start times, and the loudest
/// channel of each is summed (each times 1/√2) into both channels of a 32-bit float stereo file.
/// Where the sum would pass full scale a look-ahead limiter lowers it smoothly (and says so in the
/// log). Each clock span of a track is converted from the rate its frames really came at and put
/// where it belongs on the host clock (see `TrackResampler`), so the two stay aligned to the end. The file is RF64 while it is past 4 GiB and plain WAVE otherwise.
class OfflineAlignMixer {
public:
    /// Writes the mix to `outputPath` (replacing it). A track that is missing or cannot be read
    /// is logged and counts as silence; only when neither can be read does the mix fail. Throws
    /// `OfflineAlignMixError`.
    static void mix(const std::optional<TrackInfo> &system, const std::optional<TrackInfo> &microphone,
                    const QString &outputPath);

    /// Frames of `frames` at `sourceRate` once converted to `targetRate`, rounded half away from zero.
    static std::int64_t convertFrameCount(std::uint64_t frames, double sourceRate, double targetRate);

    /// Frames of silence in front of each track, at `targetRate`, from their start times.
    struct Pads {
        std::int64_t system = 0;
        std::int64_t microphone = 0;
    };
    static Pads pads(const std::optional<TrackInfo> &system, const std::optional<TrackInfo> &microphone,
                     double targetRate);
};

} // namespace quendel
