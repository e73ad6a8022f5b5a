#pragma once

#include <cstddef>
#include <vector>

namespace quendel {

/// Keeps a stream of samples within ±ceiling without clipping: it looks `lookAhead` samples
/// ahead and lowers the gain smoothly (a straight ramp over that span) so that it has reached what
/// the loudest coming sample needs when that sample arrives, then raises it again the same way.
/// Samples that need no lowering, and their neighbourhood, pass unchanged. The output lags the
/// input by `lookAhead` − 1 samples; `finish` hands out the rest. Allocates only when made.
class PeakLimiter {
public:
    explicit PeakLimiter(std::size_t lookAhead, float ceiling = 1.0f);

    /// Takes `count` samples and writes the ones that are ready to `output` (room for `count`);
    /// returns how many it wrote.
    std::size_t process(const float *input, std::size_t count, float *output);
    /// Writes the samples still held back (room for `lookAhead`); returns how many.
    std::size_t finish(float *output);

    /// The largest magnitude the input had.
    float inputPeak() const { return m_inputPeak; }
    /// Whether any sample was lowered.
    bool hasLimited() const { return m_hasLimited; }

private:
    float push(float sample, bool *ready);
    bool passesUnchanged(const float *input, std::size_t count);

    const std::size_t m_length;
    const float m_ceiling;
    // Input samples waiting for their gain.
    std::vector<float> m_delay;
    // Sliding minimum of the needed gains over the look-ahead window: a ring of (index, gain)
    // pairs with gains rising from front to back.
    std::vector<std::size_t> m_minIndex;
    std::vector<float> m_minGain;
    std::size_t m_minFront = 0;
    std::size_t m_minSize = 0;
    // The last `m_length` window minimums and their sum, for the ramp.
    std::vector<float> m_window;
    double m_windowSum = 0;
    // Window minimums in a row that were full gain.
    std::size_t m_fullGainRun = 0;
    std::size_t m_received = 0;
    float m_inputPeak = 0;
    bool m_hasLimited = false;
};

} // namespace quendel
