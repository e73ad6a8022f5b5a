#include "platform/playback/playbackpositionticker.h"

#include "platform/playback/audioplayer.h"

#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

/// The timer fires this late past a step, so the position read has crossed it.
constexpr qint64 stepMarginMs = 4;

} // namespace

PlaybackPositionTicker::PlaybackPositionTicker(AudioPlayer &player, qint64 resolutionMs, QObject *parent)
    : QObject(parent)
    , m_player(player)
    , m_resolution(std::max(resolutionMs, finestResolutionMs))
{
    m_timer.setSingleShot(true);
    // A step seen early would show the time before it for a whole step.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PlaybackPositionTicker::tick);
    connect(&m_player, &AudioPlayer::stateChanged, this, &PlaybackPositionTicker::schedule);
    // A seek or a new rate moves the next step.
    connect(&m_player, &AudioPlayer::positionChanged, this, &PlaybackPositionTicker::schedule);
    schedule();
}

qint64 PlaybackPositionTicker::resolutionFor(qint64 durationMs, int trackPixels)
{
    if (durationMs <= 0 || trackPixels <= 0)
        return timeLabelResolutionMs;
    return std::clamp<qint64>(durationMs / trackPixels, finestResolutionMs, timeLabelResolutionMs);
}

void PlaybackPositionTicker::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    schedule();
}

void PlaybackPositionTicker::setResolution(qint64 milliseconds)
{
    const qint64 limited = std::max(milliseconds, finestResolutionMs);
    if (limited == m_resolution)
        return;
    m_resolution = limited;
    schedule();
}

void PlaybackPositionTicker::tick()
{
    if (!m_enabled || m_player.state() != AudioPlayer::State::Playing)
        return;
    // One reading of the pipeline's position a step, for the tick and the next step alike.
    const qint64 position = m_player.position();
    Q_EMIT ticked(position);
    // A viewer may have paused or sought in answer; then the step follows from where it stands now.
    if (m_player.isSeeking())
        schedule();
    else
        scheduleFrom(position);
}

void PlaybackPositionTicker::schedule()
{
    if (!m_enabled || m_player.state() != AudioPlayer::State::Playing) {
        m_timer.stop();
        return;
    }
    scheduleFrom(m_player.position());
}

void PlaybackPositionTicker::scheduleFrom(qint64 currentPosition)
{
    if (!m_enabled || m_player.state() != AudioPlayer::State::Playing) {
        m_timer.stop();
        return;
    }
    const qint64 position = std::max<qint64>(currentPosition, 0);
    const qint64 next = (position / m_resolution + 1) * m_resolution;
    const double wait = double(next - position) / m_player.playbackRate();
    m_timer.start(int(std::min<double>(std::ceil(wait) + stepMarginMs, 60'000)));
}

} // namespace quendel
