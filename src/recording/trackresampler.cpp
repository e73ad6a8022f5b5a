#include "recording/trackresampler.h"

#include "recording/offlinealignmixerror.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <thread>

namespace quendel {

namespace {

constexpr std::int64_t pieceSeconds = 5;
// Input frames a piece reads before its start and after its end, at least: well beyond the reach
// of the converter's filter.
constexpr std::int64_t minimumMarginFrames = 4096;

// Reads up to `frames` frames and keeps the loudest channel of each.
std::size_t readLoudest(SNDFILE *file, int channels, std::vector<float> &interleaved, float *output, std::size_t frames)
{
    frames = std::min(frames, interleaved.size() / std::size_t(channels));
    const sf_count_t read = sf_readf_float(file, interleaved.data(), sf_count_t(frames));
    if (read <= 0)
        return 0;
    const float *frame = interleaved.data();
    if (channels == 1) {
        std::copy(frame, frame + read, output);
        return std::size_t(read);
    }
    for (sf_count_t i = 0; i < read; ++i, frame += channels) {
        float loudest = frame[0];
        for (int channel = 1; channel < channels; ++channel) {
            if (std::fabs(frame[channel]) > std::fabs(loudest))
                loudest = frame[channel];
        }
        output[i] = loudest;
    }
    return std::size_t(read);
}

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

struct ConverterDeleter {
    void operator()(SRC_STATE *state) const { src_delete(state); }
};

// Converts input frames [start, end) of the track. The piece reads from `start - margin` to
// `end + margin` and keeps the output frames that belong to [start, end); the last piece keeps
// everything up to the end of the converted track.
std::vector<float> convertPiece(const QString &path, std::int64_t start, std::int64_t end, std::int64_t fileFrames,
                                std::int64_t sourceRate, std::int64_t targetRate, std::int64_t step)
{
    // A whole number of steps, so the output frames skipped for it are a whole number too.
    const std::int64_t marginFrames = (minimumMarginFrames + step - 1) / step * step;
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE *)> file(sf_open(path.toLocal8Bit().constData(), SFM_READ, &info), &sf_close);
    int status = 0;
    std::unique_ptr<SRC_STATE, ConverterDeleter> converter(src_new(SRC_SINC_FASTEST, 1, &status));
    if (!file || !converter || info.channels < 1)
        return {};
    const std::int64_t readFrom = std::max<std::int64_t>(0, start - marginFrames);
    const bool last = end + marginFrames >= fileFrames;
    const std::int64_t readTo = last ? fileFrames : end + marginFrames;
    if (sf_seek(file.get(), readFrom, SEEK_SET) < 0)
        return {};
    std::vector<float> input(std::size_t(readTo - readFrom));
    std::vector<float> interleaved(std::size_t(8192 * info.channels));
    std::size_t have = 0;
    while (have < input.size()) {
        const std::size_t n = readLoudest(file.get(), info.channels, interleaved, input.data() + have, input.size() - have);
        if (n == 0)
            break;
        have += n;
    }
    input.resize(have);

    const double ratio = double(targetRate) / double(sourceRate);
    // Both bounds are multiples of the common step, so they fall on whole output frames.
    const std::int64_t skip = (start - readFrom) * targetRate / sourceRate;
    const std::int64_t wanted = last ? std::numeric_limits<std::int64_t>::max() : (end - start) * targetRate / sourceRate;
    std::vector<float> converted(std::size_t(std::ceil(double(input.size()) * ratio)) + 1024);
    std::size_t produced = 0;
    std::size_t used = 0;
    for (;;) {
        SRC_DATA data{};
        data.data_in = input.data() + used;
        data.input_frames = long(input.size() - used);
        data.data_out = converted.data() + produced;
        data.output_frames = long(converted.size() - produced);
        data.end_of_input = last ? 1 : 0;
        data.src_ratio = ratio;
        if (src_process(converter.get(), &data) != 0)
            break;
        used += std::size_t(data.input_frames_used);
        produced += std::size_t(data.output_frames_gen);
        if (data.output_frames_gen == 0 || produced == converted.size())
            break;
    }
    const auto first = std::size_t(std::min<std::int64_t>(skip, std::int64_t(produced)));
    const auto count = std::size_t(std::min<std::int64_t>(wanted, std::int64_t(produced - first)));
    return std::vector<float>(converted.begin() + std::ptrdiff_t(first), converted.begin() + std::ptrdiff_t(first + count));
}

} // namespace

TrackResampler::TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames)
    : m_path(track.filePath)
{
    SF_INFO info{};
    m_file = sf_open(track.filePath.toLocal8Bit().constData(), SFM_READ, &info);
    if (!m_file)
        throw OfflineAlignMixError(OfflineAlignMixError::fileOpenFailed, sf_error(nullptr));
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(m_file);
        throw OfflineAlignMixError(OfflineAlignMixError::fileFormatFailed, SF_ERR_UNRECOGNISED_FORMAT);
    }
    m_channels = info.channels;
    m_fileFrames = info.frames;
    m_interleaved.resize(blockFrames * std::size_t(m_channels));
    m_sourceRate = info.samplerate;
    m_targetRate = std::llround(targetRate);
    if (track.clockRate && *track.clockRate > 0 && std::fabs(*track.clockRate - double(info.samplerate)) > 1e-6) {
        // A drifting clock: convert from the rate the frames really came at. As a fraction of
        // small terms, so the pieces still start on whole output frames (within a fraction of a
        // frame per hour of the exact ratio).
        const auto [target, source] = closestFraction(targetRate / *track.clockRate, 48000);
        m_targetRate = target;
        m_sourceRate = source;
    }
    m_converts = m_sourceRate != m_targetRate;
    if (m_converts) {
        m_step = m_sourceRate / std::gcd(m_sourceRate, m_targetRate);
        m_pieceFrames = std::max<std::int64_t>(1, pieceSeconds * m_sourceRate / m_step) * m_step;
        scheduleConversions();
    }
}

TrackResampler::~TrackResampler()
{
    for (auto &piece : m_pieces)
        piece.wait();
    sf_close(m_file);
}

void TrackResampler::scheduleConversions()
{
    const auto ahead = std::size_t(std::max(2u, std::thread::hardware_concurrency()));
    while (m_pieces.size() < ahead && m_nextPieceStart < m_fileFrames) {
        const std::int64_t start = m_nextPieceStart;
        const std::int64_t end = std::min(start + m_pieceFrames, m_fileFrames);
        m_pieces.push_back(std::async(std::launch::async, &convertPiece, m_path, start, end, m_fileFrames, m_sourceRate,
                                      m_targetRate, m_step));
        m_nextPieceStart = end;
    }
}

std::size_t TrackResampler::read(float *output, std::size_t frames)
{
    std::size_t produced = 0;
    while (produced < frames && !m_finished) {
        if (!m_converts) {
            const std::size_t n = readLoudest(m_file, m_channels, m_interleaved, output + produced, frames - produced);
            m_finished = n == 0;
            produced += n;
            continue;
        }
        if (m_currentOffset == m_current.size()) {
            if (m_pieces.empty()) {
                m_finished = true;
                break;
            }
            m_current = m_pieces.front().get();
            m_pieces.pop_front();
            m_currentOffset = 0;
            scheduleConversions();
            continue;
        }
        const std::size_t n = std::min(frames - produced, m_current.size() - m_currentOffset);
        std::copy_n(m_current.begin() + std::ptrdiff_t(m_currentOffset), n, output + produced);
        m_currentOffset += n;
        produced += n;
    }
    return produced;
}

} // namespace quendel
