#include "recording/trackfilereader.h"

#include "recording/offlinealignmixerror.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

constexpr std::size_t interleavedFrames = 8192;

} // namespace

TrackFileReader::TrackFileReader(const QString &path)
{
    SF_INFO info{};
    m_file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    if (!m_file)
        throw OfflineAlignMixError(OfflineAlignMixError::fileOpenFailed, sf_error(nullptr));
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(m_file);
        throw OfflineAlignMixError(OfflineAlignMixError::fileFormatFailed, SF_ERR_UNRECOGNISED_FORMAT);
    }
    m_channels = info.channels;
    m_sampleRate = info.samplerate;
    m_frames = info.frames;
    if (m_channels > 1)
        m_interleaved = std::make_unique_for_overwrite<float[]>(interleavedFrames * std::size_t(m_channels));
}

TrackFileReader::~TrackFileReader()
{
    sf_close(m_file);
}

bool TrackFileReader::seek(std::int64_t frame)
{
    return sf_seek(m_file, sf_count_t(frame), SEEK_SET) >= 0;
}

std::size_t TrackFileReader::read(float *output, std::size_t frames)
{
    // A mono file is read straight into place.
    if (m_channels == 1) {
        const sf_count_t read = sf_readf_float(m_file, output, sf_count_t(frames));
        return read > 0 ? std::size_t(read) : 0;
    }
    std::size_t produced = 0;
    while (produced < frames) {
        const sf_count_t read = sf_readf_float(m_file, m_interleaved.get(),
                                               sf_count_t(std::min(frames - produced, interleavedFrames)));
        if (read <= 0)
            break;
        const float *frame = m_interleaved.get();
        for (sf_count_t i = 0; i < read; ++i, frame += m_channels) {
            float loudest = frame[0];
            for (int channel = 1; channel < m_channels; ++channel) {
                if (std::fabs(frame[channel]) > std::fabs(loudest))
                    loudest = frame[channel];
            }
            output[produced + std::size_t(i)] = loudest;
        }
        produced += std::size_t(read);
    }
    return produced;
}

} // namespace quendel
