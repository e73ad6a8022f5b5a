#include "recording/audiotrackwriter.h"

#include "core/applog.h"
#include "core/regularfile.h"
#include "recording/recordingerror.h"
#include "recording/storagefullerror.h"

#include <QFile>
#include <QFileInfo>
#include <sndfile.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace quendel {

AudioTrackWriter::AudioTrackWriter(QString filePath, TrackAudioFormat format, std::chrono::milliseconds drainInterval)
    : m_filePath(std::move(filePath))
    , m_format(format)
    , m_bytesPerFrame(std::uint32_t(format.bytesPerFrame()))
    , m_drainInterval(drainInterval)
    , m_ring(ringChunks, chunkFrames, m_bytesPerFrame)
    , m_batch(new std::byte[size_t(maxBatchFrames) * m_bytesPerFrame])
    , m_zeros(new std::byte[size_t(maxBatchFrames) * m_bytesPerFrame]())
{
}

AudioTrackWriter::~AudioTrackWriter()
{
    if (m_file)
        stop();
}

void AudioTrackWriter::start()
{
    if (m_file)
        return;
    SF_INFO info{};
    info.samplerate = int(m_format.sampleRate);
    info.channels = m_format.channels;
    info.format = SF_FORMAT_CAF
        | (m_format.sample == TrackAudioFormat::Sample::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    if (m_format.channels < 1 || m_format.sampleRate < 1 || !sf_format_check(&info))
        throw RecordingError(RecordingError::audioFormatUnsupported);
    // A new file of its own: whatever someone put at the name (a link to elsewhere) stays untouched.
    RegularFile created = RegularFile::open(m_filePath, RegularFile::Access::CreateNew);
    if (!created.isOpen()) {
        log(QStringLiteral("Unable to create the track file ") + QFileInfo(m_filePath).fileName()
                + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char('.'),
            AppLogLevel::Error, QStringLiteral("recording"));
        throw RecordingError(RecordingError::fileCreationFailed);
    }
    const int descriptor = created.release();
    // libsndfile closes the descriptor with the file, or at once when it cannot open it.
    m_file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_TRUE);
    if (!m_file) {
        ::unlink(QFile::encodeName(m_filePath).constData());
        throw RecordingError(RecordingError::fileCreationFailed);
    }
    m_descriptor = descriptor;
    m_failure.reset();
    m_framesWritten = 0;
    m_stopRequested = false;
    m_isRunning.store(true, std::memory_order_release);
    m_drainThread = std::thread([this] { drainLoop(); });
}

void AudioTrackWriter::append(const void *data, std::uint32_t frames, std::optional<std::uint64_t> hostTime)
{
    if (!data)
        return;
    enqueue(static_cast<const std::byte *>(data), frames, hostTime);
}

void AudioTrackWriter::appendSilence(std::uint32_t frames, std::optional<std::uint64_t> hostTime)
{
    enqueue(nullptr, frames, hostTime);
}

void AudioTrackWriter::enqueue(const std::byte *data, std::uint32_t frames, std::optional<std::uint64_t> hostTime)
{
    if (frames == 0 || !m_isRunning.load(std::memory_order_acquire))
        return;
    // What the ring had no room for goes in first, as silence, so later audio keeps its place.
    if (m_droppedFrames > 0)
        m_droppedFrames -= m_ring.write(nullptr, std::uint32_t(std::min<std::uint64_t>(m_droppedFrames, UINT32_MAX)));
    const std::uint32_t queued = m_droppedFrames > 0 ? 0 : m_ring.write(data, frames);
    if (queued < frames) {
        m_didOverflow = true;
        m_droppedFrames += frames - queued;
        m_framesLostToOverflow += frames - queued;
    }
    if (hostTime) {
        if (!m_startHostTime)
            m_startHostTime = hostTime;
        m_endHostTime = hostTime;
    }
    if (!m_startSampleTime)
        m_startSampleTime = 0.0;
    m_endSampleTime = double(m_totalFrames);
    // Dropped frames count too: they reach the file as silence.
    m_totalFrames += frames;
}

void AudioTrackWriter::drainLoop()
{
    std::unique_lock lock(m_drainMutex);
    while (!m_stopRequested) {
        m_drainWake.wait_for(lock, m_drainInterval, [this] { return m_stopRequested; });
        if (m_stopRequested)
            break;
        lock.unlock();
        drain();
        lock.lock();
    }
}

void AudioTrackWriter::drain()
{
    if (!m_failure && !hasRoom())
        fail(Failure::diskFull);
    std::uint32_t batched = 0;
    while (AudioChunk *chunk = m_ring.front()) {
        if (m_failure) {
            // The track has ended: the ring only makes way for the producer until the stop.
            m_ring.pop();
            continue;
        }
        const std::uint32_t n = chunk->frameCount;
        if (chunk->isSilence) {
            // Any length: written from the zero block, after the audio before it.
            if (batched > 0)
                flushBatch(batched);
            batched = 0;
            m_pendingSilenceFrames += n;
            m_ring.pop();
            continue;
        }
        if (batched > 0 && batched + n > maxBatchFrames) {
            flushBatch(batched);
            batched = 0;
        }
        std::memcpy(m_batch.get() + size_t(batched) * m_bytesPerFrame, chunk->data.get(), size_t(n) * m_bytesPerFrame);
        batched += n;
        m_ring.pop();
    }
    if (batched > 0 || m_pendingSilenceFrames > 0)
        flushBatch(batched);
}

void AudioTrackWriter::flushBatch(std::uint32_t frames)
{
    // A silent span goes before anything later, so the track keeps its timeline against the other
    // track.
    while (m_pendingSilenceFrames > 0 && !m_failure) {
        const auto n = std::uint32_t(std::min<std::uint64_t>(m_pendingSilenceFrames, maxBatchFrames));
        m_pendingSilenceFrames -= n;
        writeToFile(m_zeros.get(), n);
    }
    if (!m_failure && frames > 0)
        writeToFile(m_batch.get(), frames);
}

void AudioTrackWriter::writeToFile(const std::byte *data, std::uint32_t frames)
{
    const sf_count_t written = m_format.sample == TrackAudioFormat::Sample::Float32
        ? sf_writef_float(m_file, reinterpret_cast<const float *>(data), frames)
        : sf_writef_short(m_file, reinterpret_cast<const short *>(data), frames);
    m_framesWritten += std::uint64_t(std::max<sf_count_t>(written, 0));
    // A full disk fails again at every buffer: the track ends with what it holds.
    if (written < sf_count_t(frames))
        fail(Failure::writeFailed);
}

bool AudioTrackWriter::hasRoom() const
{
    struct statvfs room {};
    return ::fstatvfs(m_descriptor, &room) != 0
        || std::uint64_t(room.f_bavail) * room.f_frsize >= std::uint64_t(StorageFullError::leastRoom);
}

void AudioTrackWriter::fail(Failure failure)
{
    m_failure = failure;
    m_pendingSilenceFrames = 0;
    if (m_failureHandler)
        m_failureHandler(failure);
}

TrackInfo AudioTrackWriter::stop()
{
    m_isRunning.store(false, std::memory_order_release);
    // The producer has ended, so this thread may finish its part.
    m_ring.publishOpenChunk();
    if (m_drainThread.joinable()) {
        {
            std::lock_guard lock(m_drainMutex);
            m_stopRequested = true;
        }
        m_drainWake.notify_all();
        m_drainThread.join();
    }
    if (m_file) {
        drain();
        // The producer has ended: what the ring could not take still ends the track, as silence.
        m_pendingSilenceFrames += std::exchange(m_droppedFrames, 0);
        if (m_pendingSilenceFrames > 0)
            flushBatch(0);
        sf_close(m_file);
        m_file = nullptr;
        m_descriptor = -1;
    }
    TrackInfo info;
    info.filePath = m_filePath;
    info.format = m_format;
    // The file holds what was written; after a failure that is less than was handed over.
    info.totalFrames = m_failure ? m_framesWritten : m_totalFrames;
    info.startHostTime = m_startHostTime;
    info.endHostTime = m_endHostTime;
    info.startSampleTime = m_startSampleTime;
    info.endSampleTime = m_endSampleTime;
    info.didOverflow = m_didOverflow;
    info.framesLostToOverflow = m_framesLostToOverflow;
    info.didFailWrite = m_failure.has_value();
    info.framesLostToWriteFailures = m_failure ? m_totalFrames - m_framesWritten : 0;
    return info;
}

} // namespace quendel
