#pragma once

#include <QColor>
#include <QGradientStops>
#include <QWidget>

namespace quendel {

/// The backdrop of the chat composer: the reader surface, clear at the top and opaque at the
/// bottom, behind the composer row and reaching `fadeExtent` above it, so reading content that
/// runs into the composer fades out instead of ending at a hard edge. It follows the row's
/// geometry and takes no clicks.
class ComposerBackdrop : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeExtent = 24;

    /// `row` is the composer row it lies behind, a child of the same parent.
    ComposerBackdrop(QWidget *row, QColor surface);

    void setSurface(const QColor &surface);
    /// The surface's opacity from the top (0) to the bottom (1).
    static QGradientStops opacityStops();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    QWidget *m_row;
    QColor m_surface;
};

} // namespace quendel
