#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quendel {

/// Converts between two sample rates whose ratio has small whole terms (44100 : 48000 is
/// 147 : 160) with a polyphase FIR filter: a Kaiser-windowed sinc low-pass worked out once for
/// each of its phases. The pass band reaches 80 % of the lower Nyquist rate; from that Nyquist
/// rate on, the stop band is at least 100 dB down. The filter is linear phase and centred: output
/// frame n is the input at time n × source / target, with no delay (as libsamplerate's). It holds
/// only its coefficients, so one resampler serves many threads at once.
class PolyphaseResampler {
public:
    /// A resampler for the rates, or none when their ratio would need too large a table (a fine
    /// ratio, such as a drifting clock's 5000 : 5001, is left to a general converter).
    static std::unique_ptr<PolyphaseResampler> forRates(std::int64_t sourceRate, std::int64_t targetRate);

    /// Input frames the filter reads on either side of an output frame's time.
    std::int64_t reach() const { return m_taps / 2; }
    /// The output frames whose times fall within `inputFrames` frames of input.
    std::int64_t outputFrames(std::int64_t inputFrames) const;
    /// Writes output frames [first, first + output.size()) of the conversion of `input`, which is
    /// taken as silence outside its frames.
    void convert(std::span<const float> input, std::int64_t first, std::span<float> output) const;

private:
    PolyphaseResampler(std::int64_t sourceTerm, std::int64_t targetTerm, std::int64_t taps);

    // Output frame n is at input time n × m_sourceTerm / m_targetTerm; its phase is the fraction's
    // numerator, n × m_sourceTerm mod m_targetTerm.
    std::int64_t m_sourceTerm;
    std::int64_t m_targetTerm;
    std::int64_t m_taps;
    // One row of `m_taps` coefficients per phase, each a multiple of the vector width long.
    std::vector<float> m_coefficients;
};

} // namespace quendel
