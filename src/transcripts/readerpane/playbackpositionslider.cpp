#include "transcripts/readerpane/playbackpositionslider.h"

#include <QProxyStyle>
#include <QStyleOptionSlider>

namespace quendel {

namespace {

class JumpingSliderStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

/// The handle's shadow and focus ring reach this far past its rectangle.
constexpr int handleHalo = 3;

} // namespace

PlaybackPositionSlider::PlaybackPositionSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    auto *jumping = new JumpingSliderStyle;
    jumping->setParent(this);
    setStyle(jumping);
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
