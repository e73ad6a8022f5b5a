/*
 * Records a microphone into a track through the base class and measures its loudness on the way.
 * Incoming frames reach didReceive() or didReceiveSilence(), which add to two atomic totals; a
 * timer on the starting thread empties them in meterTick() and hands the level to the handler.
 * stop() ends the meter, then the track, and takes the final length from the file itself.
 */
#include "recording/microphonecapture.h"

#include "core/applog.h"
#include "recording/recordingdestination.h"
#include "recording/recordingerror.h"

#include <QTimer>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace quendel {

MicrophoneCapture::MicrophoneCapture(QString filePath, LevelHandler levelHandler, QByteArray sourceName,
                                     std::chrono::milliseconds serverLossLimit)
    : PulseTrackCapture(std::move(filePath),
                        streamOptions("Microphone", "source-output-by-application-id:io.tarnelo.Quendel.microphone",
                                      trackFormat(), PulseCaptureStream::Source::DefaultInput, sourceName,
                                      serverLossLimit))
    , m_levelHandler(std::move(levelHandler))
{
}

MicrophoneCapture::~MicrophoneCapture()
{
    // Here, while the stream can still reach this object's part of the work.
    stop();
}

TrackAudioFormat MicrophoneCapture::trackFormat()
{
    return TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Int16};
}

bool MicrophoneCapture::start()
{
    if (isRunning())
        return recordsMicrophone();
    // Cleared before the stream starts, so that samples left over from an earlier recording do not
    // colour the first reading.
    m_sumOfSquares.store(0.0);
    m_sampleCount.store(0);
    try {
        startTrack();
    } catch (const PulseCaptureStream::StartError &) {
        // There is no permission prompt for the microphone here: a stream the server will not
        // give us is what a refusal looks like.
        throw RecordingError(RecordingError::microphoneDenied);
    }
    const TrackAudioFormat format = trackFormat();
    logAsync(QStringLiteral("Microphone capture format: %1ch @ %2 Hz (%3).")
                 .arg(QString::number(format.channels), QString::number(qint64(format.sampleRate)),
                      QString::fromUtf8(currentSourceName())),
             AppLogLevel::Debug, QStringLiteral("audio"));
    if (m_levelHandler) {
        m_meterTimer = std::make_unique<QTimer>();
        m_meterTimer->setTimerType(Qt::PreciseTimer);
        m_meterTimer->setInterval(50);
        QObject::connect(m_meterTimer.get(), &QTimer::timeout, [this] { meterTick(); });
        m_meterTimer->start();
    }
    return recordsMicrophone();
}

std::optional<TrackInfo> MicrophoneCapture::stop()
{
    if (!isRunning())
        return std::nullopt;
    // The timer goes before the track and before the final 0 below, so no later tick can put a
    // level back on a meter that has been set to rest.
    m_meterTimer.reset();
    TrackInfo info = stopTrack();
    if (m_levelHandler)
        m_levelHandler(0.0f);

    // The mixer reads the track back from the file: a file that cannot be read is no track.
    SF_INFO fileInfo{};
    SNDFILE *file = sf_open(m_filePath.toLocal8Bit().constData(), SFM_READ, &fileInfo);
    if (!file)
        return std::nullopt;
    sf_close(file);
    info.totalFrames = std::uint64_t(std::max<sf_count_t>(fileInfo.frames, 0));
    return info;
}

void MicrophoneCapture::didReceive(const void *frames, std::uint32_t frameCount)
{
    const auto *samples = static_cast<const std::int16_t *>(frames);
    double sum = 0.0;
    for (std::uint32_t i = 0; i < frameCount; ++i) {
        // Scales to full scale: -32768 becomes -1.0 and 32767 just under 1.0, so squares stay
        // within 0 and 1.
        const double value = double(samples[i]) / 32768.0;
        sum += value * value;
    }
    m_sumOfSquares.fetch_add(sum, std::memory_order_relaxed);
    m_sampleCount.fetch_add(frameCount, std::memory_order_relaxed);
}

void MicrophoneCapture::didReceiveSilence(std::uint32_t frameCount)
{
    // Silence adds no energy but still counts, which lowers the level: 1200 samples with a sum of
    // squares of 300 give 0.5 alone, but about 0.35 together with 1200 silent ones.
    m_sampleCount.fetch_add(frameCount, std::memory_order_relaxed);
}

void MicrophoneCapture::meterTick()
{
    if (!isRunning())
        return;
    // Reading and clearing in one step counts each sample in one reading only. The two totals are
    // taken separately, so a block arriving in between may be split over two readings; rmsLevel()
    // keeps the result in range.
    const std::uint64_t count = m_sampleCount.exchange(0, std::memory_order_relaxed);
    const double sum = m_sumOfSquares.exchange(0.0, std::memory_order_relaxed);
    m_levelHandler(rmsLevel(sum, count));
}

float rmsLevel(double sumOfSquares, std::uint64_t sampleCount)
{
    // Written as a negated comparison so that a NaN sum also ends here, as does a reading without
    // samples, which would divide by zero.
    if (sampleCount == 0 || !(sumOfSquares > 0.0))
        return 0.0f;
    const double level = std::sqrt(sumOfSquares / double(sampleCount));
    return std::isfinite(level) ? float(std::clamp(level, 0.0, 1.0)) : 0.0f;
}

} // namespace quendel
