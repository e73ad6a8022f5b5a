#include "recording/peaklimiter.h"

#include <algorithm>
#include <cmath>

namespace quendel {

PeakLimiter::PeakLimiter(std::size_t lookAhead, float ceiling)
    : m_length(std::max<std::size_t>(lookAhead, 1))
    , m_ceiling(ceiling)
    , m_delay(m_length, 0.0f)
    , m_minIndex(m_length + 1)
    , m_minGain(m_length + 1)
    , m_window(m_length, 1.0f)
    , m_windowSum(double(m_length))
{
}

// Sample n in; sample n − length + 1 out, once there is one. With r the gain each sample needs
// and M(k) the least r over [k, k + length), the gain of sample q is the mean of M over
// (q − length, q]: every one of those windows holds q, so the gain never exceeds r(q), and it
// moves by straight ramps.
float PeakLimiter::push(float sample, bool *ready)
{
    const std::size_t n = m_received++;
    const float magnitude = std::fabs(sample);
    m_inputPeak = std::max(m_inputPeak, magnitude);
    const float needed = magnitude > m_ceiling ? m_ceiling / magnitude : 1.0f;
    const std::size_t capacity = m_minIndex.size();

    while (m_minSize > 0 && m_minGain[(m_minFront + m_minSize - 1) % capacity] >= needed)
        --m_minSize;
    m_minIndex[(m_minFront + m_minSize) % capacity] = n;
    m_minGain[(m_minFront + m_minSize) % capacity] = needed;
    ++m_minSize;
    m_delay[n % m_length] = sample;
    if (n + 1 < m_length) {
        *ready = false;
        return 0.0f;
    }
    const std::size_t q = n + 1 - m_length;
    while (m_minIndex[m_minFront] < q) {
        m_minFront = (m_minFront + 1) % capacity;
        --m_minSize;
    }
    const float windowMinimum = m_minGain[m_minFront];
    float &oldest = m_window[q % m_length];
    m_windowSum += double(windowMinimum) - double(oldest);
    oldest = windowMinimum;
    // A whole window of full gains: the sum is exact again, whatever rounding it gathered.
    m_fullGainRun = windowMinimum == 1.0f ? m_fullGainRun + 1 : 0;
    if (m_fullGainRun >= m_length)
        m_windowSum = double(m_length);

    const float gain = float(std::min(1.0, m_windowSum / double(m_length)));
    if (gain < 1.0f)
        m_hasLimited = true;
    // The sum carries rounding: the last bit of safety is a hard bound no ramp gets near.
    *ready = true;
    return std::clamp(m_delay[q % m_length] * gain, -m_ceiling, m_ceiling);
}

bool PeakLimiter::passesUnchanged(const float *input, std::size_t count)
{
    // Every gain in the window is full, none of the samples held back needs lowering, nor does
    // any of these.
    if (m_fullGainRun < m_length || m_received < m_length || m_minGain[m_minFront] != 1.0f)
        return false;
    // Eight running maxima side by side, which the compiler keeps in vector registers; one running
    // maximum would wait on the last comparison at every sample.
    constexpr std::size_t lanes = 8;
    float loudestInLane[lanes] = {};
    std::size_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        for (std::size_t lane = 0; lane < lanes; ++lane)
            loudestInLane[lane] = std::max(loudestInLane[lane], std::fabs(input[i + lane]));
    }
    float loudest = 0;
    for (; i < count; ++i)
        loudest = std::max(loudest, std::fabs(input[i]));
    for (const float value : loudestInLane)
        loudest = std::max(loudest, value);
    m_inputPeak = std::max(m_inputPeak, loudest);
    return loudest <= m_ceiling;
}

std::size_t PeakLimiter::process(const float *input, std::size_t count, float *output)
{
    if (count > 0 && passesUnchanged(input, count)) {
        // Gain 1 throughout: the samples come out as they went in, `m_length` − 1 later. The
        // window stays full, and the newest sample stands for the rest in the sliding minimum.
        std::size_t slot = m_received % m_length;
        for (std::size_t i = 0; i < count; ++i) {
            m_delay[slot] = input[i];
            slot = slot + 1 == m_length ? 0 : slot + 1;
            output[i] = m_delay[slot];
        }
        m_received += count;
        m_fullGainRun += count;
        m_minFront = 0;
        m_minSize = 1;
        m_minIndex[0] = m_received - 1;
        m_minGain[0] = 1.0f;
        return count;
    }
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        bool ready = false;
        const float value = push(input[i], &ready);
        if (ready)
            output[written++] = value;
    }
    return written;
}

std::size_t PeakLimiter::finish(float *output)
{
    // Silence after the end needs no lowering: it carries the last real samples out.
    const std::size_t real = m_received;
    std::size_t written = 0;
    for (std::size_t i = 0; i + 1 < m_length; ++i) {
        bool ready = false;
        const float value = push(0.0f, &ready);
        if (ready && m_received - m_length < real)
            output[written++] = value;
    }
    return written;
}

} // namespace quendel
