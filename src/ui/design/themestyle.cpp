#include "ui/design/themestyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace quendel {

namespace {

constexpr qreal cornerRadius = 6;
constexpr int buttonHeight = 30;
constexpr int fieldHeight = 30;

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
    if (metric == PM_ButtonMargin)
        return 14;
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
        const bool keyboardFocus = focused && (option->state & State_KeyboardFocusChange);
        drawRounded(painter, option->rect, fill,
                    keyboardFocus ? colours.color(QPalette::Highlight) : hairline(colours, enabled ? 0.12 : 0.06),
                    keyboardFocus ? 1.5 : 1);
        return;
    }
    case PE_FrameFocusRect:
        // Buttons show focus with the ring of their panel.
        if (qobject_cast<const QAbstractButton *>(widget))
            return;
        break;
    case PE_PanelLineEdit: {
        const QColor border = focused ? colours.color(QPalette::Highlight) : hairline(colours, enabled ? 0.14 : 0.07);
        drawRounded(painter, option->rect, colours.color(QPalette::Base), border, focused ? 1.5 : 1);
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

} // namespace quendel
