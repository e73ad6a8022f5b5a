#include "ui/design/themestyle.h"

#include "ui/design/focusring.h"

#include <QAbstractButton>
#include <QPainter>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>

namespace quendel {

namespace {

constexpr qreal cornerRadius = 6;
constexpr int buttonHeight = 30;
constexpr int fieldHeight = 30;
// Scroll bars: the room they take, and the capsule's thickness at rest and under the pointer.
constexpr int scrollBarExtent = 12;
constexpr qreal scrollBarThin = 4;
constexpr qreal scrollBarWide = 8;
// A slider's track.
constexpr qreal sliderTrackThickness = 4;

bool isDark(const QPalette &palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor hairline(const QPalette &palette, qreal opacity)
{
    QColor colour = isDark(palette) ? QColor(Qt::white) : QColor(Qt::black);
    colour.setAlphaF(float(opacity));
    return colour;
}

void drawRounded(QPainter *painter, const QRectF &rect, const QColor &fill, const QColor &border, qreal borderWidth)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(border, borderWidth));
    painter->setBrush(fill);
    const qreal inset = borderWidth / 2;
    painter->drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    painter->restore();
}

} // namespace

ThemeStyle::ThemeStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ButtonMargin:
        return 14;
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    case PM_ScrollBarSliderMin:
        return 32;
    default:
        break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize ThemeStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                   const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_PushButton)
        result.setHeight(qMax(result.height(), buttonHeight));
    else if (type == CT_LineEdit)
        result.setHeight(qMax(result.height(), fieldHeight));
    return result;
}

QRect ThemeStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    const QRect rect = QProxyStyle::subElementRect(element, option, widget);
    // Text keeps clear of the rounded corners.
    if (element == SE_LineEditContents)
        return rect.adjusted(5, 0, -5, 0);
    return rect;
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    const QPalette &colours = option->palette;
    const bool enabled = option->state & State_Enabled;
    const bool focused = option->state & State_HasFocus;
    switch (element) {
    case PE_PanelButtonCommand: {
        QColor fill = colours.color(QPalette::Button);
        if (option->state & (State_Sunken | State_On))
            fill = isDark(colours) ? fill.lighter(125) : fill.darker(110);
        else if ((option->state & State_MouseOver) && enabled)
            fill = isDark(colours) ? fill.lighter(112) : fill.darker(104);
        // The application's focus ring marks a focused button; Qt's own sign of keyboard use
        // (State_KeyboardFocusChange) also follows a clicked button that disabled itself.
        drawRounded(painter, option->rect, fill, hairline(colours, enabled ? 0.12 : 0.06), 1);
        return;
    }
    case PE_FrameFocusRect:
        // Buttons show focus with the application's ring; other controls mark their current part
        // only while that ring's rule says the keyboard brought the focus.
        if (qobject_cast<const QAbstractButton *>(widget) || !FocusRing::showsOn(widget))
            return;
        break;
    case PE_PanelLineEdit: {
        // A field shows its focus once: the focus ring when it surrounds the field, else the border.
        const QWidget *ring = FocusRing::target();
        const bool ringed = widget && ring && (ring == widget || ring->isAncestorOf(widget));
        const bool marked = focused && !ringed;
        const QColor border = marked ? colours.color(QPalette::Highlight) : hairline(colours, enabled ? 0.14 : 0.07);
        drawRounded(painter, option->rect, colours.color(QPalette::Base), border, marked ? 1.5 : 1);
        return;
    }
    case PE_FrameLineEdit:
        // The panel draws the frame.
        return;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                                 const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    // No arrow buttons: the track is the whole bar.
    const QRect track = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int sliderLength = length;
    if (range > 0) {
        const qint64 proportional = qint64(length) * bar->pageStep / (range + bar->pageStep);
        sliderLength = int(std::clamp<qint64>(proportional, pixelMetric(PM_ScrollBarSliderMin, option, widget), length));
    }
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - sliderLength,
                                              bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(track.x() + from, track.y(), size, track.height())
                          : QRect(track.x(), track.y() + from, track.width(), size);
    };
    switch (subControl) {
    case SC_ScrollBarSubLine:
    case SC_ScrollBarAddLine:
        return {};
    case SC_ScrollBarGroove:
        return track;
    case SC_ScrollBarSlider:
        return span(start, sliderLength);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + sliderLength, length - start - sliderLength);
    default:
        return {};
    }
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control == CC_Slider && bar && bar->tickPosition == QSlider::NoTicks) {
        drawSlider(bar, painter, widget);
        return;
    }
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const bool hovered = (bar->state & State_MouseOver) && (bar->state & State_Enabled);
    const bool dragging = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken);
    const bool wide = hovered || dragging;
    const QColor ink = bar->palette.color(QPalette::WindowText);
    const auto tinted = [&](qreal opacity) {
        QColor colour = ink;
        colour.setAlphaF(float(opacity));
        return colour;
    };
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (wide) // the track shows while the bar is wide
        painter->fillRect(bar->rect, tinted(0.05));
    if (bar->maximum > bar->minimum) {
        const qreal thickness = wide ? scrollBarWide : scrollBarThin;
        const qreal edge = 2; // from the window's edge and the slider's ends
        const QRectF slider = subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget);
        const QRectF capsule = horizontal
            ? QRectF(slider.left() + edge, slider.bottom() + 1 - edge - thickness, slider.width() - 2 * edge, thickness)
            : QRectF(slider.right() + 1 - edge - thickness, slider.top() + edge, thickness, slider.height() - 2 * edge);
        painter->setBrush(tinted(dragging ? 0.55 : hovered ? 0.42 : 0.28));
        painter->drawRoundedRect(capsule, thickness / 2, thickness / 2);
    }
    painter->restore();
}

void ThemeStyle::drawSlider(const QStyleOptionSlider *slider, QPainter *painter, const QWidget *widget) const
{
    const QPalette &colours = slider->palette;
    const bool enabled = slider->state & State_Enabled;
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const QRectF groove = subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    const QRectF handle = subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    const QPointF centre = handle.center();

    // A thin track, filled in the accent colour from the minimum's end up to the knob.
    const QRectF track = horizontal
        ? QRectF(groove.left(), groove.center().y() - sliderTrackThickness / 2, groove.width(), sliderTrackThickness)
        : QRectF(groove.center().x() - sliderTrackThickness / 2, groove.top(), sliderTrackThickness, groove.height());
    QRectF filled = track;
    if (horizontal && !slider->upsideDown)
        filled.setRight(centre.x());
    else if (horizontal)
        filled.setLeft(centre.x());
    else if (slider->upsideDown)
        filled.setTop(centre.y());
    else
        filled.setBottom(centre.y());

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal trackRadius = sliderTrackThickness / 2;
    painter->setBrush(hairline(colours, 0.15));
    painter->drawRoundedRect(track, trackRadius, trackRadius);
    painter->setBrush(enabled ? colours.color(QPalette::Highlight) : hairline(colours, 0.25));
    painter->drawRoundedRect(filled, trackRadius, trackRadius);

    // A round knob, light in both schemes so that it stands out on the track, drawn from the palette
    // on every paint so that it follows a change of scheme.
    const qreal diameter = std::min(handle.width(), handle.height()) - 2;
    const QRectF knob(centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter);
    QColor fill = isDark(colours) ? QColor(0xd9, 0xd9, 0xd9) : QColor(Qt::white);
    if (!enabled)
        fill = colours.color(QPalette::Button);
    else if (slider->state & State_Sunken)
        fill = fill.darker(108);
    painter->setBrush(QColor(0, 0, 0, 30));
    painter->drawEllipse(knob.translated(0, 1));
    painter->setPen(QPen(QColor(0, 0, 0, enabled ? 60 : 25), 1));
    painter->setBrush(fill);
    painter->drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

} // namespace quendel
