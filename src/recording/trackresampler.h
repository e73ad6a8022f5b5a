#pragma once

#include "recording/trackinfo.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace quendel {

/// Reads one track file as mono float at a target rate: per frame the channel with the largest
/// magnitude (the earlier one on a tie), converted with libsamplerate when the rates differ. A
/// track with a `clockRate` is converted from that rate, the one its frames really came at.
/// Conversion is the slow part, so it runs ahead on worker threads in independent pieces of a few
/// seconds; each piece starts early and reads on past its end so the converter's filter sees the
/// same neighbourhood as in one pass, and the pieces join without a seam.
class TrackResampler {
public:
    /// Throws `OfflineAlignMixError` (`fileOpenFailed`, `fileFormatFailed`).
    TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames = 2048);
    ~TrackResampler();
    TrackResampler(const TrackResampler &) = delete;
    TrackResampler &operator=(const TrackResampler &) = delete;

    /// Fills up to `frames` samples of `output`; fewer only at the end of the track (0 after it).
    std::size_t read(float *output, std::size_t frames);

private:
    void scheduleConversions();

    QString m_path;
    SNDFILE *m_file = nullptr;
    int m_channels = 1;
    std::int64_t m_fileFrames = 0;
    std::vector<float> m_interleaved;
    bool m_finished = false;

    // Conversion: input pieces of `m_pieceFrames` (a multiple of the rates' common step, so
    // every piece starts on a whole output frame).
    bool m_converts = false;
    std::int64_t m_sourceRate = 0;
    std::int64_t m_targetRate = 0;
    std::int64_t m_step = 1;
    std::int64_t m_pieceFrames = 0;
    std::int64_t m_nextPieceStart = 0;
    std::deque<std::future<std::vector<float>>> m_pieces;
    std::vector<float> m_current;
    std::size_t m_currentOffset = 0;
};

} // namespace quendel
