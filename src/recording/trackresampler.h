#pragma once

#include "recording/trackfilereader.h"
#include "recording/trackinfo.h"

#include <cstddef>
#include <memory>
#include <span>

namespace quendel {

class ParallelRateConverter;

/// Reads one track file as mono float at a target rate: per frame the channel with the largest
/// magnitude, converted when the rates differ. A track with a `clockRate` is converted from that
/// rate, the one its frames really came at. Conversion is the slow part, so it runs ahead on
/// worker threads (`ParallelRateConverter`) and its results are read where they were made.
class TrackResampler {
public:
    /// Throws `OfflineAlignMixError` (`fileOpenFailed`, `fileFormatFailed`).
    TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames = 2048);
    ~TrackResampler();
    TrackResampler(const TrackResampler &) = delete;
    TrackResampler &operator=(const TrackResampler &) = delete;

    /// The next up to `frames` samples, valid until the next call: fewer where a converted piece
    /// ends, none after the end of the track.
    std::span<const float> next(std::size_t frames);

private:
    TrackFileReader m_file;
    std::size_t m_blockFrames;
    std::unique_ptr<float[]> m_block;
    std::unique_ptr<ParallelRateConverter> m_converter;
    std::span<const float> m_piece;
};

} // namespace quendel
