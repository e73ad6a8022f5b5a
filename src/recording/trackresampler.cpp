#include "recording/trackresampler.h"

#include "recording/offlinealignmixerror.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>

namespace quendel {

TrackResampler::TrackResampler(const TrackInfo &track, double targetRate, std::size_t blockFrames)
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
    m_ratio = targetRate / double(info.samplerate);
    m_interleaved.resize(blockFrames * std::size_t(m_channels));
    if (m_ratio != 1.0) {
        int status = 0;
        // The fastest sinc converter keeps speech and tones clean (97 dB, 80 % of the band) at a
        // fraction of the cost of the better ones.
        m_converter = src_new(SRC_SINC_FASTEST, 1, &status);
        if (!m_converter) {
            sf_close(m_file);
            throw OfflineAlignMixError(OfflineAlignMixError::fileFormatFailed, status);
        }
        m_input.resize(blockFrames);
    }
}

TrackResampler::~TrackResampler()
{
    if (m_converter)
        src_delete(m_converter);
    sf_close(m_file);
}

std::size_t TrackResampler::readFile(float *output, std::size_t frames)
{
    frames = std::min(frames, m_interleaved.size() / std::size_t(m_channels));
    const sf_count_t read = sf_readf_float(m_file, m_interleaved.data(), sf_count_t(frames));
    if (read <= 0)
        return 0;
    const float *frame = m_interleaved.data();
    if (m_channels == 1) {
        std::copy(frame, frame + read, output);
        return std::size_t(read);
    }
    for (sf_count_t i = 0; i < read; ++i, frame += m_channels) {
        float loudest = frame[0];
        for (int channel = 1; channel < m_channels; ++channel) {
            if (std::fabs(frame[channel]) > std::fabs(loudest))
                loudest = frame[channel];
        }
        output[i] = loudest;
    }
    return std::size_t(read);
}

std::size_t TrackResampler::read(float *output, std::size_t frames)
{
    if (m_finished)
        return 0;
    if (!m_converter) {
        std::size_t produced = 0;
        while (produced < frames) {
            const std::size_t n = readFile(output + produced, frames - produced);
            if (n == 0) {
                m_finished = true;
                break;
            }
            produced += n;
        }
        return produced;
    }
    // libsamplerate hands back short blocks: keep feeding it until the request is full or the
    // track has been flushed through it.
    std::size_t produced = 0;
    while (produced < frames) {
        if (m_inputStart == m_inputEnd && !m_inputEnded) {
            m_inputStart = 0;
            m_inputEnd = readFile(m_input.data(), m_input.size());
            m_inputEnded = m_inputEnd == 0;
        }
        SRC_DATA data{};
        data.data_in = m_input.data() + m_inputStart;
        data.input_frames = long(m_inputEnd - m_inputStart);
        data.data_out = output + produced;
        data.output_frames = long(frames - produced);
        data.end_of_input = m_inputEnded ? 1 : 0;
        data.src_ratio = m_ratio;
        if (src_process(m_converter, &data) != 0) {
            m_finished = true;
            break;
        }
        m_inputStart += std::size_t(data.input_frames_used);
        produced += std::size_t(data.output_frames_gen);
        if (m_inputEnded && data.output_frames_gen == 0) {
            m_finished = true;
            break;
        }
    }
    return produced;
}

} // namespace quendel
