#pragma once

#include "recording/audiochunkring.h"
#include "recording/trackinfo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct sf_private_tag SNDFILE;

namespace quendel {

/// Writes one live track to a CAF file without ever blocking the thread that delivers the audio:
/// `append` copies into a preallocated chunk ring, and a drain thread moves waiting chunks to the
/// file every 50 ms in batches of up to 32768 frames. Audio lost on the way (the ring was full
/// while the drain stalled, or the file would not take a write) is kept as silence of the same
/// length, so the track keeps its timeline against the other track.
class AudioTrackWriter {
public:
    static constexpr int ringChunks = 128;
    static constexpr std::uint32_t chunkFrames = 4096;
    static constexpr std::uint32_t maxBatchFrames = 32768;

    AudioTrackWriter(QString filePath, TrackAudioFormat format,
                     std::chrono::milliseconds drainInterval = std::chrono::milliseconds(50));
    /// Stops a writer that is still running, so the file is always completed.
    ~AudioTrackWriter();
    AudioTrackWriter(const AudioTrackWriter &) = delete;
    AudioTrackWriter &operator=(const AudioTrackWriter &) = delete;

    /// Creates (or replaces) the file and starts draining. Throws `RecordingError`
    /// (`fileCreationFailed`, `audioFormatUnsupported`). Does nothing when already running.
    void start();

    /// Producer side, for the audio thread: queues `frames` interleaved frames captured from
    /// `hostTime` on. Never blocks, allocates or fails; frames that find no room are dropped,
    /// counted as an overflow and come back as silence once there is room. Ignored before
    /// `start` and after `stop`.
    void append(const void *data, std::uint32_t frames, std::optional<std::uint64_t> hostTime);
    /// Like `append` for a span the source could not deliver, kept as silence.
    void appendSilence(std::uint32_t frames, std::optional<std::uint64_t> hostTime);

    /// Stops accepting audio, writes what waits, closes the file and describes it. The producer
    /// must have stopped calling `append` before.
    TrackInfo stop();

private:
    void enqueue(const std::byte *data, std::uint32_t frames, std::optional<std::uint64_t> hostTime);
    void drainLoop();
    void drain();
    void flushBatch(std::uint32_t frames);
    std::uint32_t writeToFile(const std::byte *data, std::uint32_t frames);

    const QString m_filePath;
    const TrackAudioFormat m_format;
    const std::uint32_t m_bytesPerFrame;
    const std::chrono::milliseconds m_drainInterval;
    AudioChunkRing m_ring;
    std::unique_ptr<std::byte[]> m_batch;
    std::unique_ptr<std::byte[]> m_zeros;

    SNDFILE *m_file = nullptr;
    std::atomic<bool> m_isRunning{false};
    std::thread m_drainThread;
    std::mutex m_drainMutex;
    std::condition_variable m_drainWake;
    bool m_stopRequested = false;

    // Producer-owned; read by `stop` once the producer has ended.
    std::uint64_t m_totalFrames = 0;
    /// Dropped for want of room, not yet queued as silence.
    std::uint64_t m_droppedFrames = 0;
    std::uint64_t m_framesLostToOverflow = 0;
    std::optional<std::uint64_t> m_startHostTime;
    std::optional<std::uint64_t> m_endHostTime;
    std::optional<double> m_startSampleTime;
    std::optional<double> m_endSampleTime;
    bool m_didOverflow = false;

    // Consumer-owned.
    std::uint64_t m_pendingSilenceFrames = 0;
    std::uint64_t m_framesLostToWriteFailures = 0;
};

} // namespace quendel
