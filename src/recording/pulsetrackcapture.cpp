#include "recording/pulsetrackcapture.h"

namespace quendel {

PulseTrackCapture::PulseTrackCapture(QString filePath, PulseCaptureStream::Options options)
    : m_filePath(std::move(filePath))
    , m_options(std::move(options))
{
}

PulseCaptureStream::Options PulseTrackCapture::streamOptions(const char *streamName, const char *restoreId,
                                                             const TrackAudioFormat &format,
                                                             PulseCaptureStream::Source defaultSource,
                                                             const QByteArray &sourceName,
                                                             std::chrono::milliseconds serverLossLimit)
{
    PulseCaptureStream::Options options;
    options.streamName = streamName;
    options.restoreId = restoreId;
    options.format = format;
    options.source = sourceName.isEmpty() ? defaultSource : PulseCaptureStream::Source::Named;
    options.sourceName = sourceName;
    options.serverLossLimit = serverLossLimit;
    return options;
}

QByteArray PulseTrackCapture::currentSourceName() const
{
    return m_stream ? m_stream->currentSourceName() : QByteArray();
}

void PulseTrackCapture::startTrack()
{
    auto writer = std::make_unique<AudioTrackWriter>(m_filePath, m_options.format);
    writer->setFailureHandler(m_writeFailureHandler);
    writer->start();
    auto stream = std::make_unique<PulseCaptureStream>(m_options);
    m_writer = std::move(writer);
    try {
        stream->start(this);
    } catch (...) {
        m_writer->stop();
        m_writer.reset();
        throw;
    }
    m_stream = std::move(stream);
}

TrackInfo PulseTrackCapture::stopTrack()
{
    // The stream's thread, the writer's only producer, ends before the writer drains and closes.
    m_stream->stop();
    TrackInfo info = m_writer->stop();
    if (info.startHostTime)
        info.startHostTime = m_stream->startTimeEstimate().value_or(*info.startHostTime);
    info.clockSpans = m_stream->clockSpans();
    m_stream.reset();
    m_writer.reset();
    return info;
}

void PulseTrackCapture::receive(const void *frames, std::uint32_t frameCount, std::uint64_t firstFrameTime)
{
    m_writer->append(frames, frameCount, firstFrameTime);
    didReceive(frames, frameCount);
}

void PulseTrackCapture::receiveSilence(std::uint32_t frameCount, std::uint64_t firstFrameTime)
{
    m_writer->appendSilence(frameCount, firstFrameTime);
    didReceiveSilence(frameCount);
}

void PulseTrackCapture::microphoneChanged(bool inUse)
{
    if (m_microphoneHandler)
        m_microphoneHandler(inUse);
}

void PulseTrackCapture::streamLost()
{
    if (m_interruptionHandler)
        m_interruptionHandler();
}

} // namespace quendel
