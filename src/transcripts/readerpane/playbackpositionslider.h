#pragma once

#include <QSlider>

namespace quendel {

/// The audio bar's position track in whole milliseconds: a click on the track jumps there, as in
/// media players, instead of paging towards it, and a new position repaints only the band between
/// the handle's old and new place (nothing when the handle stays on its pixel), not the whole track.
class PlaybackPositionSlider : public QSlider {
    Q_OBJECT
public:
    explicit PlaybackPositionSlider(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void sliderChange(SliderChange change) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect handleRect(int position) const;

    /// Where the handle was last drawn; none when unknown (a new size, range or style).
    QRect m_shownHandle;
};

} // namespace quendel
