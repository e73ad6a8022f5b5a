#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quendel {

/// One preallocated block of interleaved frames in an `AudioChunkRing`.
struct AudioChunk {
    std::unique_ptr<std::byte[]> data;
    std::uint32_t frameCount = 0;
    /// The chunk stands for `frameCount` frames of silence, as many as they are (not bounded by
    /// the chunk's storage); `data` is not read.
    bool isSilence = false;
};

/// A single-producer, single-consumer ring of preallocated chunks. The producer packs frames
/// into the open chunk and publishes it with a release store of the write index once it is full
/// (or on `publishOpenChunk`); the consumer reads published chunks after an acquire load and hands
/// them back the same way. Neither side locks or allocates. Packing makes the ring hold 128 × 4096
/// frames whatever the size of the buffers the audio arrives in.
class AudioChunkRing {
public:
    /// `capacity` chunks (at least 2) of `maxFrames` frames of `bytesPerFrame` bytes each.
    AudioChunkRing(int capacity, std::uint32_t maxFrames, std::uint32_t bytesPerFrame);

    int capacity() const { return m_capacity; }
    std::uint32_t maxFrames() const { return m_maxFrames; }

    /// Producer: copies `frames` frames into as many chunks as they need, or, with `data` null,
    /// queues that many frames of silence as one chunk. Returns the frames queued; fewer than
    /// `frames` when the ring filled up, in which case the rest is dropped.
    std::uint32_t write(const std::byte *data, std::uint32_t frames);
    /// Producer: publishes the open chunk even though it is not full (at the end of the audio).
    void publishOpenChunk();

    /// Consumer: the oldest waiting chunk, or null when none waits.
    AudioChunk *front();
    /// Consumer: hands the chunk from `front` back to the producer.
    void pop();

    /// Chunks waiting for the consumer; exact only when called by one of the two sides.
    int waitingChunks() const;

private:
    const int m_capacity;
    const std::uint32_t m_maxFrames;
    const std::uint32_t m_bytesPerFrame;
    std::unique_ptr<AudioChunk[]> m_chunks;
    std::uint32_t m_openFrames = 0; // producer-only: frames in the chunk at the write index
    // Apart, so the producer and the consumer do not share a cache line.
    alignas(64) std::atomic<std::int32_t> m_writeIndex{0};
    alignas(64) std::atomic<std::int32_t> m_readIndex{0};
};

} // namespace quendel
