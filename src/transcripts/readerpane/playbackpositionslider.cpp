#include "transcripts/readerpane/playbackpositionslider.h"

#include <QMouseEvent>
#include <QStyleOptionSlider>

namespace quendel {

namespace {

/// The knob's shadow reaches this far past its rectangle.
constexpr int handleHalo = 3;

} // namespace

PlaybackPositionSlider::PlaybackPositionSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
}

void PlaybackPositionSlider::mousePressEvent(QMouseEvent *event)
{
    // A press beside the handle first moves it under the pointer, so the press then takes the handle
    // and a drag goes on from there.
    if (event->button() == Qt::LeftButton && isEnabled()) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        const QPoint pointer = event->position().toPoint();
        if (!handle.contains(pointer)) {
            const int offset = pointer.x() - handle.width() / 2 - groove.x();
            setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(), offset,
                                                              groove.width() - handle.width(), option.upsideDown));
        }
    }
    QSlider::mousePressEvent(event);
}

QRect PlaybackPositionSlider::handleRect(int position) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = position;
    option.sliderValue = position;
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

void PlaybackPositionSlider::resizeEvent(QResizeEvent *event)
{
    QSlider::resizeEvent(event);
    // A new size repaints everything and moves the handle.
    m_shownHandle = QRect();
}

void PlaybackPositionSlider::sliderChange(SliderChange change)
{
    if (change != SliderValueChange) {
        m_shownHandle = QRect();
        QSlider::sliderChange(change);
        return;
    }
    const QRect before = m_shownHandle;
    const QRect after = handleRect(sliderPosition());
    m_shownHandle = after;
    if (before.isNull()) {
        update();
        return;
    }
    if (before == after)
        return;
    // The filled part of the groove ends at the handle, so the band between both places changes.
    const int left = std::min(before.left(), after.left()) - handleHalo;
    const int right = std::max(before.right(), after.right()) + handleHalo;
    update(QRect(left, 0, right - left + 1, height()));
}

} // namespace quendel
