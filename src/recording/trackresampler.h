#pragma once

#include "recording/trackfilereader.h"
#include "recording/trackinfo.h"

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quendel {

class ParallelRateConverter;

/// Reads one track file as mono float at a target rate: per frame the channel with the largest
/// magnitude, converted when the rates differ. Each of the track's clock spans is converted from
/// the rate its frames really came at and put where it belongs on the host clock: behind silence
/// where it began later than the span before ran out (a step), or with what would overlap left out:
/// its own first frames, or, for a span placed on the take's clock, the end of the spans before.
/// Conversion is the slow part, so it runs ahead on worker threads (`ParallelRateConverter`) and
/// its results are read where they were made.
class TrackResampler {
public:
    /// Throws `OfflineAlignMixError` (`fileOpenFailed`, `fileFormatFailed`).
    TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames = 2048);
    ~TrackResampler();
    TrackResampler(const TrackResampler &) = delete;
    TrackResampler &operator=(const TrackResampler &) = delete;

    /// Frames the track spans at the target rate, from its first frame on.
    std::int64_t length() const { return m_length; }
    /// The next up to `frames` samples, valid until the next call: fewer where a converted piece
    /// ends, none after the end of the track.
    std::span<const float> next(std::size_t frames);

private:
    // One clock span of the track: its frames [fileFirst, fileEnd), converted at sourceTerm :
    // targetTerm unless `converts` is false, from output frame `outputStart` on.
    struct Stretch {
        std::int64_t fileFirst = 0;
        std::int64_t fileEnd = 0;
        std::int64_t sourceTerm = 0;
        std::int64_t targetTerm = 0;
        bool converts = false;
        std::int64_t outputStart = 0;
    };

    /// Ends the stretches so far where output frame `outputFrame` begins, leaving out those
    /// that would begin there or later.
    void endBefore(std::int64_t outputFrame);
    void open(const Stretch &stretch);
    void close();
    std::span<const float> samplesOf(const Stretch &stretch, std::size_t frames);

    QString m_path;
    TrackFileReader m_file;
    std::size_t m_blockFrames;
    std::unique_ptr<float[]> m_block;
    std::vector<Stretch> m_stretches;
    std::int64_t m_length = 0;

    std::size_t m_current = 0;
    bool m_isOpen = false;
    std::int64_t m_position = 0; // output frames handed out
    std::int64_t m_skip = 0; // output frames of the open stretch that would overlap the one before
    std::int64_t m_fileAt = 0;
    std::unique_ptr<ParallelRateConverter> m_converter;
    std::span<const float> m_piece;
};

} // namespace quendel
