#pragma once

#include <QWidget>

namespace quendel {

/// The rounded card background of feature screens: the surface fill, a faint sheen (not under
/// increased contrast or reduce transparency) and a one-pixel inner border. It takes no clicks:
/// place it behind (or over) controls as a sibling and they receive every click. Containers that
/// draw a surface behind their own children call `paintSurface` from their paint event instead.
class WorkspaceSurface : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius)
public:
    explicit WorkspaceSurface(qreal cornerRadius, QWidget *parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);

    /// Draws the surface into `rect` with the theme's current appearance.
    static void paintSurface(QPainter &painter, const QRectF &rect, qreal cornerRadius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
};

} // namespace quendel
