/*
 * Reads an audio file as mono float samples, whatever its channel count. The constructor opens the
 * file as a C stream with a large buffer and gives libsndfile access to it through the callbacks
 * below, so the library never opens a path itself. `read` continues from the position that `seek`
 * or the previous read left, and reduces several channels to one by taking the loudest sample of
 * each frame.
 */
#include "recording/trackfilereader.h"

#include "core/regularfile.h"
#include "recording/offlinealignmixerror.h"

#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

// The most frames decoded at once from a file with several channels; it sets the size of
// `m_interleaved`.
constexpr std::size_t interleavedFrames = 8192;
constexpr std::size_t streamBufferBytes = 256 * 1024;

// libsndfile's access to the file, through the stream's buffer.
sf_count_t streamLength(void *stream)
{
    // Asking the descriptor for the size leaves the stream's position alone, which seeking to the
    // end would not.
    struct stat status{};
    return fstat(fileno(static_cast<std::FILE *>(stream)), &status) == 0 ? sf_count_t(status.st_size) : -1;
}

sf_count_t streamSeek(sf_count_t offset, int whence, void *stream)
{
    auto *file = static_cast<std::FILE *>(stream);
    // libsndfile expects the new position as the result, whereas `fseeko` gives only success or
    // failure.
    return fseeko(file, off_t(offset), whence) == 0 ? sf_count_t(ftello(file)) : -1;
}

sf_count_t streamRead(void *data, sf_count_t bytes, void *stream)
{
    return sf_count_t(std::fread(data, 1, std::size_t(bytes), static_cast<std::FILE *>(stream)));
}

sf_count_t streamWrite(const void *, sf_count_t, void *)
{
    // The file is opened for reading only; the entry merely completes the table.
    return 0;
}

sf_count_t streamTell(void *stream)
{
    return sf_count_t(ftello(static_cast<std::FILE *>(stream)));
}

SF_VIRTUAL_IO streamAccess{&streamLength, &streamSeek, &streamRead, &streamWrite, &streamTell};

} // namespace

TrackFileReader::TrackFileReader(const QString &path)
{
    // The recordings folder may hold what someone else put there: no link is followed, no FIFO read.
    RegularFile file = RegularFile::open(path, RegularFile::Access::Read);
    m_stream = file.isOpen() ? fdopen(file.descriptor(), "rb") : nullptr;
    if (!m_stream)
        throw OfflineAlignMixError(OfflineAlignMixError::fileOpenFailed, SF_ERR_SYSTEM);
    // Released only once `fdopen` has succeeded, as from then on `fclose` closes the descriptor.
    // Releasing it earlier would leak it on failure, and not at all would close it twice.
    file.release();
    m_streamBuffer = std::make_unique_for_overwrite<char[]>(streamBufferBytes);
    // The buffer must be set before the first read and must outlive the stream; it is a member,
    // and the destructor's body closes the stream before members are destroyed.
    std::setvbuf(m_stream, m_streamBuffer.get(), _IOFBF, streamBufferBytes);
    SF_INFO info{};
    m_file = sf_open_virtual(&streamAccess, SFM_READ, &info, m_stream);
    if (!m_file) {
        const int status = sf_error(nullptr);
        // A constructor that throws gets no destructor call, so each failure from here on closes
        // what is open by hand.
        std::fclose(m_stream);
        throw OfflineAlignMixError(OfflineAlignMixError::fileOpenFailed, status);
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(m_file);
        std::fclose(m_stream);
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
    // libsndfile goes first, since its handle works through the stream.
    sf_close(m_file);
    std::fclose(m_stream);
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
        // A request for 20000 frames is read as 8192, 8192 and 3616. At the end of the file or on
        // an error the loop stops, and the count returned is smaller than asked.
        const sf_count_t read = sf_readf_float(m_file, m_interleaved.get(),
                                               sf_count_t(std::min(frames - produced, interleavedFrames)));
        if (read <= 0)
            break;
        const float *frame = m_interleaved.get();
        float *out = output + produced;
        // The sample keeps its sign: 0.2 and -0.5 give -0.5. On a tie the first channel wins, here
        // and in the general loop.
        if (m_channels == 2) {
            // Stereo, the common case: without the loop over channels the compiler vectorises it.
            for (sf_count_t i = 0; i < read; ++i)
                out[i] = std::fabs(frame[2 * i + 1]) > std::fabs(frame[2 * i]) ? frame[2 * i + 1] : frame[2 * i];
        } else {
            for (sf_count_t i = 0; i < read; ++i, frame += m_channels) {
                float loudest = frame[0];
                for (int channel = 1; channel < m_channels; ++channel) {
                    if (std::fabs(frame[channel]) > std::fabs(loudest))
                        loudest = frame[channel];
                }
                out[i] = loudest;
            }
        }
        produced += std::size_t(read);
    }
    return produced;
}

} // namespace quendel
