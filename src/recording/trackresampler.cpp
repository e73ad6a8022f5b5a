#include "recording/trackresampler.h"

#include "recording/parallelrateconverter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quendel {

namespace {

// The fraction closest to `value` whose denominator is at most `largest` (continued fractions).
std::pair<std::int64_t, std::int64_t> closestFraction(double value, std::int64_t largest)
{
    std::int64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double rest = value;
    for (int i = 0; i < 64; ++i) {
        const auto whole = std::int64_t(std::floor(rest));
        const std::int64_t q2 = q0 + whole * q1;
        if (q2 > largest)
            break;
        const std::int64_t p2 = p0 + whole * p1;
        p0 = p1;
        q0 = q1;
        p1 = p2;
        q1 = q2;
        const double fraction = rest - double(whole);
        if (fraction < 1e-12)
            break;
        rest = 1.0 / fraction;
    }
    return {p1, q1};
}

} // namespace

TrackResampler::TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames)
    : m_file(track.filePath)
    , m_blockFrames(std::max<std::size_t>(1, blockFrames))
{
    std::int64_t sourceRate = m_file.sampleRate();
    std::int64_t target = std::llround(targetRate);
    if (track.clockRate && *track.clockRate > 0 && std::fabs(*track.clockRate - double(sourceRate)) > 1e-6) {
        // A drifting clock: convert from the rate the frames really came at. As a fraction of
        // small terms, so the pieces still start on whole output frames (within a fraction of a
        // frame per hour of the exact ratio).
        std::tie(target, sourceRate) = closestFraction(targetRate / *track.clockRate, 48000);
    }
    if (sourceRate != target)
        m_converter = std::make_unique<ParallelRateConverter>(track.filePath, m_file.frames(), m_file.sampleRate(),
                                                              sourceRate, target);
    else
        m_block = std::make_unique_for_overwrite<float[]>(m_blockFrames);
}

TrackResampler::~TrackResampler() = default;

std::span<const float> TrackResampler::next(std::size_t frames)
{
    if (!m_converter)
        return {m_block.get(), m_file.read(m_block.get(), std::min(frames, m_blockFrames))};
    if (m_piece.empty())
        m_piece = m_converter->nextPiece();
    const std::span<const float> part = m_piece.first(std::min(frames, m_piece.size()));
    m_piece = m_piece.subspan(part.size());
    return part;
}

} // namespace quendel
