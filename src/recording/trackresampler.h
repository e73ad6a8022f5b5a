#pragma once

#include "recording/trackinfo.h"

#include <cstddef>
#include <vector>

typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;

namespace quendel {

/// Reads one track file as mono float at a target rate: per frame the channel with the largest
/// magnitude (the earlier one on a tie), converted with libsamplerate when the rates differ.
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
    std::size_t readFile(float *output, std::size_t frames);

    SNDFILE *m_file = nullptr;
    int m_channels = 1;
    double m_ratio = 1.0;
    SRC_STATE *m_converter = nullptr;
    std::vector<float> m_interleaved;
    std::vector<float> m_input;
    std::size_t m_inputStart = 0;
    std::size_t m_inputEnd = 0;
    bool m_inputEnded = false;
    bool m_finished = false;
};

} // namespace quendel
