#include "recording/trackresampler.h"

#include "recording/parallelrateconverter.h"

#include <algorithm>
#include <cmath>
#include <tuple>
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
    : m_path(track.filePath)
    , m_file(track.filePath)
    , m_blockFrames(std::max<std::size_t>(1, blockFrames))
    , m_block(std::make_unique_for_overwrite<float[]>(m_blockFrames))
{
    const std::int64_t fileRate = m_file.sampleRate();
    const std::int64_t target = std::llround(targetRate);
    std::vector<ClockSpan> spans = track.clockSpans;
    if (spans.empty() || spans.front().firstFrame > 0)
        spans.insert(spans.begin(), ClockSpan{});
    double output = 0; // where the next span starts, in output frames
    for (std::size_t i = 0; i < spans.size(); ++i) {
        Stretch stretch;
        stretch.fileFirst = std::min<std::int64_t>(std::int64_t(spans[i].firstFrame), m_file.frames());
        stretch.fileEnd = i + 1 < spans.size() ? std::min<std::int64_t>(std::int64_t(spans[i + 1].firstFrame), m_file.frames())
                                               : m_file.frames();
        if (stretch.fileEnd <= stretch.fileFirst)
            continue;
        // A stretch placed on the take's clock goes there, whatever the stretches before came to:
        // their rates and steps are estimates, and their errors would add up switch by switch. It
        // keeps its first frames: what of the stretches before runs past its start goes instead
        // (one that followed its predecessor with audio its reports put seconds earlier, as an
        // output that comes back from a stall delivers, ran over the next stretch's first seconds).
        if (spans[i].hostTime && track.startHostTime)
            output = (double(*spans[i].hostTime) - double(*track.startHostTime)) * targetRate / 1e9;
        else
            output += double(spans[i].stepNanos) * targetRate / 1e9;
        const std::optional<double> rate = spans[i].rate;
        stretch.sourceTerm = fileRate;
        stretch.targetTerm = target;
        if (rate && *rate > 0 && std::fabs(*rate - double(fileRate)) > 1e-6) {
            // A drifting clock: convert from the rate the frames really came at. As a fraction of
            // small terms, so the pieces still start on whole output frames (within a fraction of
            // a frame per hour of the exact ratio).
            std::tie(stretch.targetTerm, stretch.sourceTerm) = closestFraction(targetRate / *rate, 48000);
        }
        stretch.converts = stretch.sourceTerm != stretch.targetTerm;
        stretch.outputStart = std::max<std::int64_t>(0, std::llround(output));
        if (spans[i].hostTime && track.startHostTime)
            endBefore(stretch.outputStart);
        output += double(stretch.fileEnd - stretch.fileFirst) * double(stretch.targetTerm) / double(stretch.sourceTerm);
        m_stretches.push_back(stretch);
    }
    m_length = std::max<std::int64_t>(0, std::llround(output));
}

TrackResampler::~TrackResampler() = default;

void TrackResampler::endBefore(std::int64_t outputFrame)
{
    while (!m_stretches.empty()) {
        Stretch &last = m_stretches.back();
        if (last.outputStart >= outputFrame) {
            m_stretches.pop_back();
            continue;
        }
        const auto keep = std::int64_t(double(outputFrame - last.outputStart) * double(last.sourceTerm)
                                       / double(last.targetTerm));
        last.fileEnd = std::min(last.fileEnd, last.fileFirst + std::max<std::int64_t>(1, keep));
        return;
    }
}

void TrackResampler::open(const Stretch &stretch)
{
    if (stretch.converts) {
        m_converter = std::make_unique<ParallelRateConverter>(m_path, stretch.fileFirst, stretch.fileEnd - stretch.fileFirst,
                                                              m_file.sampleRate(), stretch.sourceTerm,
                                                              stretch.targetTerm);
    } else {
        m_fileAt = m_file.seek(stretch.fileFirst) ? stretch.fileFirst : stretch.fileEnd;
    }
    m_skip = std::max<std::int64_t>(0, m_position - stretch.outputStart);
    m_isOpen = true;
}

void TrackResampler::close()
{
    m_converter.reset();
    m_piece = {};
    m_isOpen = false;
    ++m_current;
}

std::span<const float> TrackResampler::samplesOf(const Stretch &stretch, std::size_t frames)
{
    if (m_converter) {
        if (m_piece.empty())
            m_piece = m_converter->nextPiece();
        const std::span<const float> part = m_piece.first(std::min(frames, m_piece.size()));
        m_piece = m_piece.subspan(part.size());
        return part;
    }
    const auto wanted = std::size_t(std::min<std::int64_t>(std::int64_t(std::min(frames, m_blockFrames)),
                                                           stretch.fileEnd - m_fileAt));
    const std::size_t read = wanted > 0 ? m_file.read(m_block.get(), wanted) : 0;
    // A read that fails ends the stretch.
    m_fileAt = read > 0 ? m_fileAt + std::int64_t(read) : stretch.fileEnd;
    return {m_block.get(), read};
}

std::span<const float> TrackResampler::next(std::size_t frames)
{
    while (m_current < m_stretches.size()) {
        const Stretch &stretch = m_stretches[m_current];
        if (!m_isOpen)
            open(stretch);
        if (m_position < stretch.outputStart) {
            // The span began later than the one before ran out.
            const auto n = std::size_t(std::min<std::int64_t>(std::int64_t(std::min(frames, m_blockFrames)),
                                                              stretch.outputStart - m_position));
            std::fill(m_block.get(), m_block.get() + n, 0.0f);
            m_position += std::int64_t(n);
            return {m_block.get(), n};
        }
        // A span that began earlier than the one before ran out: what overlaps goes.
        const auto wanted = m_skip > 0 ? std::size_t(std::min<std::int64_t>(m_skip, std::int64_t(m_blockFrames))) : frames;
        const std::span<const float> samples = samplesOf(stretch, wanted);
        if (samples.empty()) {
            close();
            continue;
        }
        if (m_skip > 0) {
            m_skip -= std::int64_t(samples.size());
            continue;
        }
        m_position += std::int64_t(samples.size());
        return samples;
    }
    return {};
}

} // namespace quendel
