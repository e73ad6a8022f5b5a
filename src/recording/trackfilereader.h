#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

typedef struct sf_private_tag SNDFILE;

namespace quendel {

/// One open track file read as mono float: per frame the channel with the largest magnitude (the
/// earlier one on a tie). Its buffers are made once, so reading allocates nothing. The file is read
/// through a large buffer of its own: libsndfile asks for a few kilobytes at a time, and a system
/// call for each costs as much as the conversion of the samples they hold.
class TrackFileReader {
public:
    /// Throws `OfflineAlignMixError` (`fileOpenFailed`, `fileFormatFailed`).
    explicit TrackFileReader(const QString &path);
    ~TrackFileReader();
    TrackFileReader(const TrackFileReader &) = delete;
    TrackFileReader &operator=(const TrackFileReader &) = delete;

    int sampleRate() const { return m_sampleRate; }
    std::int64_t frames() const { return m_frames; }

    bool seek(std::int64_t frame);
    /// Fills up to `frames` samples of `output`; fewer only at the end of the file or on a read
    /// failure.
    std::size_t read(float *output, std::size_t frames);

private:
    std::FILE *m_stream = nullptr;
    std::unique_ptr<char[]> m_streamBuffer;
    SNDFILE *m_file = nullptr;
    int m_channels = 1;
    int m_sampleRate = 0;
    std::int64_t m_frames = 0;
    // Interleaved frames of a many-channel file, before the loudest channel is picked.
    std::unique_ptr<float[]> m_interleaved;
};

} // namespace quendel
