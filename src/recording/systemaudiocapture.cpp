/*
 * Records the system's audio output to a track file and reports its level now and then. The base
 * class `PulseTrackCapture` handles the stream and the track; this class supplies the stream
 * options, translates start failures into `RecordingError`, and measures peaks in `didReceive` as
 * buffers arrive. `peakLevel` is a free function that looks at a spread of samples rather than all
 * of them, which keeps the work per buffer small.
 */
#include "recording/systemaudiocapture.h"

#include "core/applog.h"
#include "recording/recordingerror.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quendel {

SystemAudioCapture::SystemAudioCapture(QString filePath, LevelHandler levelHandler, QByteArray sourceName,
                                       std::chrono::milliseconds serverLossLimit)
    : PulseTrackCapture(std::move(filePath),
                        streamOptions("System Audio", "source-output-by-application-id:io.tarnelo.Quendel.system-audio",
                                      trackFormat(), PulseCaptureStream::Source::DefaultOutputMonitor, sourceName,
                                      serverLossLimit))
    , m_levelHandler(std::move(levelHandler))
{
}

SystemAudioCapture::~SystemAudioCapture()
{
    // Here, while the stream can still reach this object's part of the work.
    stop();
}

TrackAudioFormat SystemAudioCapture::trackFormat()
{
    return TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32};
}

void SystemAudioCapture::start()
{
    if (isRunning())
        return;
    // Reset before the stream runs, so each recording reports its first level with its eighth
    // buffer.
    m_callbackCounter = 0;
    try {
        // Only the stream's own start error is translated; other exceptions pass through to the
        // caller unchanged.
        startTrack();
    } catch (const PulseCaptureStream::StartError &error) {
        throw RecordingError(error.failure() == PulseCaptureStream::Failure::StreamRefused
                                 ? RecordingError::screenCaptureDenied
                                 : RecordingError::systemAudioUnavailable);
    }
    const TrackAudioFormat format = trackFormat();
    logAsync(QStringLiteral("System capture source: %1, %2ch @ %3 Hz float.")
                 .arg(QString::fromUtf8(currentSourceName()), QString::number(format.channels),
                      QString::number(qint64(format.sampleRate))),
             AppLogLevel::Debug, QStringLiteral("audio"));
}

std::optional<TrackInfo> SystemAudioCapture::stop()
{
    if (!isRunning())
        return std::nullopt;
    return stopTrack();
}

void SystemAudioCapture::didReceive(const void *frames, std::uint32_t frameCount)
{
    if (m_levelHandler && ++m_callbackCounter % 8 == 0)
        m_levelHandler(peakLevel(frames, frameCount, trackFormat()));
}

float peakLevel(const void *frames, std::uint32_t frameCount, const TrackAudioFormat &format, int sampleBudget)
{
    if (!frames || frameCount == 0 || sampleBudget < 1)
        return 0.0f;
    const std::uint64_t samples = std::uint64_t(frameCount) * std::uint64_t(std::max(format.channels, 1));
    // 480 stereo frames are 960 samples, so a budget of 32 gives a stride of 30 and 32 samples
    // read. Fewer samples than the budget would give 0, and the loop would never advance, hence
    // the minimum of 1.
    const std::uint64_t stride = std::max<std::uint64_t>(samples / std::uint64_t(sampleBudget), 1);
    float peak = 0.0f;
    for (std::uint64_t i = 0; i < samples; i += stride) {
        // The int16 value is widened before `abs`, as -32768 has no positive int16 counterpart; it
        // comes out just above 1 and is clamped below.
        const float value = format.sample == TrackAudioFormat::Sample::Float32
            ? std::fabs(static_cast<const float *>(frames)[i])
            : float(std::abs(int(static_cast<const std::int16_t *>(frames)[i]))) / 32767.0f;
        peak = std::max(peak, value);
    }
    // A NaN sample never replaces the peak, because its comparison in `std::max` is false; an
    // infinite one does, and is reported as silence.
    if (!std::isfinite(peak))
        return 0.0f;
    return std::clamp(peak, 0.0f, 1.0f);
}

} // namespace quendel
