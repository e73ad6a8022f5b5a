#pragma once

#include <QObject>
#include <QTimer>

namespace quendel {

class AudioPlayer;

/// Tells the position of a playing `AudioPlayer` each time playback crosses a multiple of the
/// resolution, and not more often: a view refreshes at the rate its display can show a change, and
/// not at all while playback is paused. Main thread.
class PlaybackPositionTicker : public QObject {
    Q_OBJECT
public:
    /// Five steps a second: a short recording's handle still moves on, and no view repaints more often.
    static constexpr qint64 finestResolutionMs = 200;
    /// A time shown in whole seconds changes no more often.
    static constexpr qint64 timeLabelResolutionMs = 1000;

    /// The step a view showing the time in whole seconds and a position track `trackPixels` wide over
    /// `durationMs` needs: a second, or less where the track moves a pixel sooner.
    static qint64 resolutionFor(qint64 durationMs, int trackPixels);

    /// `player` must outlive the ticker.
    explicit PlaybackPositionTicker(AudioPlayer &player, qint64 resolutionMs, QObject *parent = nullptr);

    qint64 resolution() const { return m_resolution; }
    /// At least `finestResolutionMs`.
    void setResolution(qint64 milliseconds);
    /// A view that is not shown needs no ticks; enabled at first.
    void setEnabled(bool enabled);

Q_SIGNALS:
    /// Playback crossed a step; `milliseconds` is where it stands.
    void ticked(qint64 milliseconds);

private:
    void tick();
    void schedule();
    void scheduleFrom(qint64 currentPosition);

    AudioPlayer &m_player;
    qint64 m_resolution;
    bool m_enabled = true;
    QTimer m_timer;
};

} // namespace quendel
