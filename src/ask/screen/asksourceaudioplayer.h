#pragma once

#include <QWidget>

class QLabel;
class QMediaPlayer;
class QSlider;
class QToolButton;

namespace quendel {

/// The source sheet's player controls: play or pause, the position slider and the time, over a
/// player the sheet owns. It never starts playback by itself.
class AskSourceAudioPlayer : public QWidget {
    Q_OBJECT
public:
    explicit AskSourceAudioPlayer(QMediaPlayer &player, QWidget *parent = nullptr);

    QMediaPlayer &player() const { return m_player; }
    QToolButton *playButton() const { return m_playButton; }

private:
    void showState();
    void showPosition();

    QMediaPlayer &m_player;
    QToolButton *m_playButton;
    QSlider *m_slider;
    QLabel *m_time;
    bool m_dragging = false;
};

} // namespace quendel
