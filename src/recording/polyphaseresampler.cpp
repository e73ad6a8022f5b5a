#include "recording/polyphaseresampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace quendel {

namespace {

// Stop-band rejection the filter is designed for, in dB (as sox's `rate -l`).
constexpr double rejection = 100.0;
// Pass band, as a share of the lower Nyquist rate; the transition band runs from there to that
// Nyquist rate, so nothing above it passes or folds back.
constexpr double passBand = 0.8;
// The table of coefficients is read in a scattered order, a row per output frame: it has to stay
// in a core's level-2 cache. 64 Ki floats (256 KiB) hold every common ratio (44100 : 48000 needs
// 160 rows of 72 taps, 11025 : 48000 640 rows) but not a drifting clock's (5000 : 5001: 5001 rows).
constexpr std::int64_t largestTable = 64 * 1024;
// Eight floats: one AVX register, or two SSE ones. Rows are padded to a whole number of them.
constexpr std::int64_t laneCount = 8;
using Lanes = float __attribute__((vector_size(laneCount * sizeof(float))));

// The build targets the x86-64 baseline (SSE2); processors with AVX2 and FMA run the filter's loop
// in a copy of its own, twice as wide, picked when the program is loaded.
#if defined(__x86_64__) && defined(__GNUC__)
#define WITH_AVX2_COPY __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define WITH_AVX2_COPY
#endif

// The modified Bessel function of the first kind, order 0, from its power series.
double besselI0(double x)
{
    double sum = 1;
    double term = 1;
    for (int k = 1; term > sum * 1e-17; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The Kaiser window's shape for a stop band `attenuation` dB down.
double kaiserBeta(double attenuation)
{
    if (attenuation > 50)
        return 0.1102 * (attenuation - 8.7);
    if (attenuation >= 21)
        return 0.5842 * std::pow(attenuation - 21, 0.4) + 0.07886 * (attenuation - 21);
    return 0;
}

// The filter's width in input frames for its transition band (in cycles per input frame) and
// rejection, after Kaiser's formula, rounded up to whole vectors.
std::int64_t tapsFor(double transition, double attenuation)
{
    const auto length = std::int64_t(std::ceil((attenuation - 7.95) / (2.285 * 2 * M_PI * transition)));
    return (length + laneCount - 1) / laneCount * laneCount;
}

// Where one output frame's sum reads: its phase's row of coefficients and its first input frame.
struct Window {
    const float *row;
    std::int64_t from;
};

// The sums of `count` output frames at once: their chains of additions are independent, so they
// overlap instead of each waiting for the last.
template <std::size_t count>
inline void sums(const Window (&windows)[count], const float *input, std::int64_t taps, float *output)
{
    Lanes totals[count] = {};
    for (std::int64_t i = 0; i < taps; i += laneCount) {
        for (std::size_t k = 0; k < count; ++k) {
            Lanes coefficients;
            Lanes samples;
            std::memcpy(&coefficients, windows[k].row + i, sizeof coefficients);
            std::memcpy(&samples, input + windows[k].from + i, sizeof samples);
            totals[k] += coefficients * samples;
        }
    }
    for (std::size_t k = 0; k < count; ++k) {
        float total = 0;
        for (std::int64_t lane = 0; lane < laneCount; ++lane)
            total += totals[k][lane];
        output[k] = total;
    }
}

// The same sum near the input's ends, where the filter reaches past them into silence.
inline float sumAtEdge(const Window &window, std::span<const float> input, std::int64_t taps)
{
    const std::int64_t first = std::max<std::int64_t>(0, -window.from);
    const std::int64_t last = std::min<std::int64_t>(taps, std::int64_t(input.size()) - window.from);
    float total = 0;
    for (std::int64_t i = first; i < last; ++i)
        total += window.row[i] * input[std::size_t(window.from + i)];
    return total;
}

} // namespace

std::unique_ptr<PolyphaseResampler> PolyphaseResampler::forRates(std::int64_t sourceRate, std::int64_t targetRate)
{
    if (sourceRate <= 0 || targetRate <= 0)
        return nullptr;
    const std::int64_t common = std::gcd(sourceRate, targetRate);
    const std::int64_t sourceTerm = sourceRate / common;
    const std::int64_t targetTerm = targetRate / common;
    // The transition band in cycles per input frame: a fifth of the lower Nyquist rate.
    const double lowerNyquist = 0.5 * std::min(1.0, double(targetTerm) / double(sourceTerm));
    const std::int64_t taps = tapsFor((1 - passBand) * lowerNyquist, rejection);
    if (targetTerm > largestTable / taps)
        return nullptr;
    return std::unique_ptr<PolyphaseResampler>(new PolyphaseResampler(sourceTerm, targetTerm, taps));
}

PolyphaseResampler::PolyphaseResampler(std::int64_t sourceTerm, std::int64_t targetTerm, std::int64_t taps)
    : m_sourceTerm(sourceTerm)
    , m_targetTerm(targetTerm)
    , m_taps(taps)
    , m_coefficients(std::size_t(targetTerm * taps))
{
    const double lowerNyquist = 0.5 * std::min(1.0, double(targetTerm) / double(sourceTerm));
    // Half-way through the transition band, in cycles per input frame.
    const double cutoff = (1 + passBand) / 2 * lowerNyquist;
    // The rounded-up width buys more rejection at the same transition band.
    const double attenuation = 2.285 * 2 * M_PI * (1 - passBand) * lowerNyquist * double(taps) + 7.95;
    const double beta = kaiserBeta(attenuation);
    const double half = double(taps / 2);
    std::vector<double> weights(static_cast<std::size_t>(taps));
    for (std::int64_t phase = 0; phase < targetTerm; ++phase) {
        float *row = m_coefficients.data() + phase * taps;
        // Tap i weighs input frame ⌊t⌋ − half + 1 + i for an output at input time t, whose
        // fraction is phase / targetTerm: it lies `offset` frames before t.
        double sum = 0;
        for (std::int64_t i = 0; i < taps; ++i) {
            const double offset = double(phase) / double(targetTerm) + half - 1 - double(i);
            const double x = 2 * cutoff * offset;
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double edge = offset / half;
            const double window = std::fabs(edge) >= 1 ? 0.0 : besselI0(beta * std::sqrt(1 - edge * edge)) / besselI0(beta);
            weights[std::size_t(i)] = 2 * cutoff * sinc * window;
            sum += weights[std::size_t(i)];
        }
        // Every phase passes a constant level unchanged, so no phase adds a ripple of its own.
        for (std::int64_t i = 0; i < taps; ++i)
            row[i] = float(weights[std::size_t(i)] / sum);
    }
}

std::int64_t PolyphaseResampler::outputFrames(std::int64_t inputFrames) const
{
    return inputFrames <= 0 ? 0 : (inputFrames * m_targetTerm + m_sourceTerm - 1) / m_sourceTerm;
}

WITH_AVX2_COPY void PolyphaseResampler::convert(std::span<const float> input, std::int64_t first, std::span<float> output) const
{
    const auto frames = std::int64_t(input.size());
    const std::int64_t wholeStep = m_sourceTerm / m_targetTerm;
    const std::int64_t phaseStep = m_sourceTerm % m_targetTerm;
    std::int64_t whole = first * m_sourceTerm / m_targetTerm;
    std::int64_t phase = first * m_sourceTerm % m_targetTerm;
    const auto next = [&] {
        const Window window{m_coefficients.data() + phase * m_taps, whole - (m_taps / 2 - 1)};
        whole += wholeStep;
        phase += phaseStep;
        if (phase >= m_targetTerm) {
            phase -= m_targetTerm;
            ++whole;
        }
        return window;
    };
    // A frame's sum is the same alone or in a group, so how the output is split up changes nothing.
    const auto one = [&](const Window &window, float *out) {
        if (window.from >= 0 && window.from + m_taps <= frames)
            sums<1>({window}, input.data(), m_taps, out);
        else
            *out = sumAtEdge(window, input, m_taps);
    };
    // Windows move forward from frame to frame: when the first and the last of a group lie inside
    // the input, so do all of them.
    constexpr std::size_t group = 4;
    std::size_t n = 0;
    for (; n + group <= output.size(); n += group) {
        const Window windows[group] = {next(), next(), next(), next()};
        if (windows[0].from >= 0 && windows[group - 1].from + m_taps <= frames) {
            sums(windows, input.data(), m_taps, output.data() + n);
        } else {
            for (std::size_t k = 0; k < group; ++k)
                one(windows[k], output.data() + n + k);
        }
    }
    for (; n < output.size(); ++n)
        one(next(), output.data() + n);
}

} // namespace quendel
