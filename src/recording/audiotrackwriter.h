#pragma once

#include "recording/audiochunkring.h"
#include "recording/trackinfo.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

typedef struct sf_private_tag SNDFILE;

namespace quendel {

/// Writes one live track to a CAF file without ever blocking the thread that delivers the audio:
/// `append` copies into a preallocated chunk ring, and a drain thread moves waiting chunks to the
/// file every 50 ms in batches of up to 32768 frames. Audio the ring had no room for (the drain
/// stalled) is kept as silence of the same length, so the track keeps its timeline against the
/// other track. A write that fails, or a disk whose free room falls below
/// `StorageFullError::leastRoom`, ends the track at once: what was written stays whole, nothing
/// more is written, and the failure handler hears of it once.
class AudioTrackWriter {
public:
    enum class Failure {
        /// The file would not take a write.
        writeFailed,
        /// The disk that holds the file has less free room than a recording needs to be finished.
        diskFull,
    };
    using FailureHandler = std::function<void(Failure)>;

    static constexpr int ringChunks = 128;
    static constexpr std::uint32_t chunkFrames = 4096;
    static constexpr std::uint32_t maxBatchFrames = 32768;

    AudioTrackWriter(QString filePath, TrackAudioFormat format,
                     std::chrono::milliseconds drainInterval = std::chrono::milliseconds(50));
    /// Stops a writer that is still running, so the file is always completed.
    ~AudioTrackWriter();
    AudioTrackWriter(const AudioTrackWriter &) = delete;
    AudioTrackWriter &operator=(const AudioTrackWriter &) = delete;

    /// Called once, on the drain thread, when the track ends before `stop`; set before `start`.
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

    /// Creates the file, owner-only, and starts draining. Nothing that is already at the name is
    /// opened, a link included. Throws `RecordingError` (`fileCreationFailed`,
    /// `audioFormatUnsupported`). Does nothing when already running.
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
    void writeToFile(const std::byte *data, std::uint32_t frames);
    bool hasRoom() const;
    void fail(Failure failure);

    const QString m_filePath;
    const TrackAudioFormat m_format;
    const std::uint32_t m_bytesPerFrame;
    const std::chrono::milliseconds m_drainInterval;
    AudioChunkRing m_ring;
    std::unique_ptr<std::byte[]> m_batch;
    std::unique_ptr<std::byte[]> m_zeros;

    SNDFILE *m_file = nullptr;
    /// The file's descriptor, owned by `m_file`.
    int m_descriptor = -1;
    FailureHandler m_failureHandler;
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
    std::uint64_t m_framesWritten = 0;
    std::optional<Failure> m_failure;
};

} // namespace quendel
