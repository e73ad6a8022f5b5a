#pragma once

#include <QProxyStyle>

class QStyleOptionSlider;

namespace quendel {

/// Fusion with the application's shapes: push buttons and line edits get rounded corners (6), a
/// hairline border, roomier padding and a focus ring in the accent colour, so standard controls sit
/// beside the custom components. Scroll bars are slim capsules without arrow buttons in the text colour, widening while
/// the pointer is over them. Sliders are a thin track, filled in the accent colour up to a round knob. Colours come from
/// the application palette the theme installs.
class ThemeStyle : public QProxyStyle {
    Q_OBJECT
public:
    ThemeStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

private:
    void drawSlider(const QStyleOptionSlider *slider, QPainter *painter, const QWidget *widget) const;
};

} // namespace quendel
