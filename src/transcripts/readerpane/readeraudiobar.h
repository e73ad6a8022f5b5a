#pragma once

#include "transcripts/readerpane/playbackpositionslider.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace quendel {

class PlaybackTimeLabel;
class TranscriptAudioPlayerViewModel;

/// "mm:ss" below an hour, "h:mm:ss" from an hour on; "00:00" for anything not a positive finite time.
QString formatPlaybackTime(double seconds);
/// "0.5x", "0.75x", "1x", "1.25x", "1.5x", "2x": the speed without trailing zeros.
QString playbackSpeedLabel(double speed);
/// The speeds the speed menu offers, in order.
const QList<double> &transcriptPlaybackSpeeds();
/// The position slider's upper end in seconds: the duration, at least 1.
double audioSliderMaximum(double duration);
/// The position slider takes input only for a duration above 0.2 s.
bool isAudioSliderEnabled(double duration);

/// The height the audio bar reports to the window: the last report wins, 0 without one.
struct TranscriptAudioBarHeightKey {
    static constexpr int defaultValue = 0;
    static int reduce(int, int next) { return next; }
};

/// The reader's audio bar: play/pause, the position slider with elapsed and total time, the volume
/// symbol and slider, and the speed menu, all over the player model. A drag of the position slider
/// scrubs (playback pauses and resumes after the release); a click on its track seeks there. Each change of
/// the model updates only what shows it, and while shown the bar asks the model for the position only
/// as finely as it can show it: a second of the time, a pixel of the slider.
class ReaderAudioBar : public QWidget {
    Q_OBJECT
public:
    /// `player` must outlive the bar.
    explicit ReaderAudioBar(TranscriptAudioPlayerViewModel &player, QWidget *parent = nullptr);

    QToolButton *playButton() const { return m_play; }
    QSlider *positionSlider() const { return m_position; }
    QSlider *volumeSlider() const { return m_volume; }
    QToolButton *speedButton() const { return m_speed; }
    QString elapsedText() const;
    QString totalText() const;
    QString volumeSymbolName() const { return m_volumeSymbol; }

    /// The slider's drag began (true) or ended (false); an end without a beginning does nothing.
    void handleAudioScrubbing(bool dragging);

Q_SIGNALS:
    /// The bar's height changed (`TranscriptAudioBarHeightKey`).
    void heightReported(int height);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void showPlaying();
    void showDuration();
    void showPosition();
    void showVolume();
    void showSpeed();
    void askForPositionResolution();

    TranscriptAudioPlayerViewModel &m_player;
    QToolButton *m_play;
    PlaybackPositionSlider *m_position;
    PlaybackTimeLabel *m_elapsed;
    PlaybackTimeLabel *m_total;
    QLabel *m_volumeIcon;
    QSlider *m_volume;
    QToolButton *m_speed;
    QString m_volumeSymbol;
    bool m_dragging = false;
    bool m_refreshing = false;
};

} // namespace quendel
