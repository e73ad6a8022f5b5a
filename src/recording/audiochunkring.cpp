/*
 * Passes audio from one thread to another through two counters that only count up: a counter
 * modulo the capacity is the slot, their difference the number of waiting chunks. Each side
 * advances its own counter with a release store and reads the other's with an acquire load, so a
 * chunk's contents are visible before it changes hands.
 */
#include "recording/audiochunkring.h"

#include <algorithm>
#include <cstring>

namespace quendel {

AudioChunkRing::AudioChunkRing(int capacity, std::uint32_t maxFrames, std::uint32_t bytesPerFrame)
    : m_capacity(std::max(capacity, 2))
    , m_maxFrames(maxFrames)
    , m_bytesPerFrame(bytesPerFrame)
    , m_chunks(new AudioChunk[size_t(m_capacity)])
{
    for (int i = 0; i < m_capacity; ++i)
        m_chunks[size_t(i)].data.reset(new std::byte[size_t(maxFrames) * bytesPerFrame]);
}

std::uint32_t AudioChunkRing::write(const std::byte *data, std::uint32_t frames)
{
    const bool silence = data == nullptr;
    std::uint32_t queued = 0;
    while (queued < frames) {
        // Relaxed is enough for the producer's own index; the acquire below pairs with the store
        // in `pop`, so the consumer is done with a slot before it is reused.
        const std::int32_t write = m_writeIndex.load(std::memory_order_relaxed);
        const std::int32_t read = m_readIndex.load(std::memory_order_acquire);
        if (write - read >= m_capacity)
            break;
        AudioChunk &chunk = m_chunks[size_t(write % m_capacity)];
        if (m_openFrames == 0) {
            chunk.isSilence = silence;
        } else if (chunk.isSilence != silence) {
            // A chunk is either all audio or all silence.
            publishOpenChunk();
            // Publishing moved the write index, so the next round checks for room again and takes
            // the new slot.
            continue;
        }
        if (silence) {
            chunk.frameCount = frames - queued;
            // Set only so that `publishOpenChunk` does not return early as if the chunk were
            // empty.
            m_openFrames = chunk.frameCount;
            publishOpenChunk();
            return frames;
        }
        // With 4096 frames per chunk and 4000 open, 500 new frames split into 96 that fill it and
        // 404 for the next.
        const std::uint32_t n = std::min(m_maxFrames - m_openFrames, frames - queued);
        std::memcpy(chunk.data.get() + size_t(m_openFrames) * m_bytesPerFrame, data + size_t(queued) * m_bytesPerFrame,
                    size_t(n) * m_bytesPerFrame);
        m_openFrames += n;
        chunk.frameCount = m_openFrames;
        queued += n;
        if (m_openFrames == m_maxFrames)
            publishOpenChunk();
    }
    return queued;
}

void AudioChunkRing::publishOpenChunk()
{
    if (m_openFrames == 0)
        return;
    m_openFrames = 0;
    m_writeIndex.store(m_writeIndex.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

AudioChunk *AudioChunkRing::front()
{
    const std::int32_t read = m_readIndex.load(std::memory_order_relaxed);
    const std::int32_t write = m_writeIndex.load(std::memory_order_acquire);
    if (read == write)
        return nullptr;
    return &m_chunks[size_t(read % m_capacity)];
}

void AudioChunkRing::pop()
{
    // Call only after `front` returned a chunk, as emptiness is not checked here. The fields are
    // reset before the store, since the producer may refill the slot right after it.
    const std::int32_t read = m_readIndex.load(std::memory_order_relaxed);
    AudioChunk &chunk = m_chunks[size_t(read % m_capacity)];
    chunk.frameCount = 0;
    chunk.isSilence = false;
    m_readIndex.store(read + 1, std::memory_order_release);
}

int AudioChunkRing::waitingChunks() const
{
    return m_writeIndex.load(std::memory_order_acquire) - m_readIndex.load(std::memory_order_acquire);
}

} // namespace quendel
