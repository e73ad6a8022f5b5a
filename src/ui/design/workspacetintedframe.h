#pragma once

#include "ui/design/palette.h"

#include <QFrame>

namespace quendel {

/// A frame drawn as a rounded rectangle tinted with one named colour: a faint fill and a stronger
/// one-pixel border, both resolved for the theme's appearance at paint time (the inline title's
/// edit bar, for one). Its children lie on top as usual.
class WorkspaceTintedFrame : public QFrame {
    Q_OBJECT
public:
    WorkspaceTintedFrame(const DynamicColor &tint, qreal fillOpacity, qreal borderOpacity, qreal cornerRadius,
                         QWidget *parent = nullptr);

    QColor fillColor() const;
    QColor borderColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DynamicColor m_tint;
    qreal m_fillOpacity;
    qreal m_borderOpacity;
    qreal m_cornerRadius;
};

} // namespace quendel
