#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

namespace quendel {

class AudioPlayer;
class PlaybackPositionTicker;

/// The source sheet's player controls: play or pause, the position slider and the time, over a
/// player the sheet owns. It never starts playback by itself. While playing it follows the position
/// only as finely as it can show it: a second of the time, a pixel of the slider.
class AskSourceAudioPlayer : public QWidget {
    Q_OBJECT
public:
    explicit AskSourceAudioPlayer(AudioPlayer &player, QWidget *parent = nullptr);

    AudioPlayer &player() const { return m_player; }
    QToolButton *playButton() const { return m_playButton; }
    QSlider *positionSlider() const { return m_slider; }
    QString timeText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showState();
    void showDuration();
    void showPosition(qint64 milliseconds);
    void updateResolution();

    AudioPlayer &m_player;
    PlaybackPositionTicker *m_ticker;
    QToolButton *m_playButton;
    QSlider *m_slider;
    QLabel *m_time;
    bool m_dragging = false;
};

} // namespace quendel
