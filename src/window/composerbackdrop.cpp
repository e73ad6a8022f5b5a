/*
 * Paints a vertical fade behind a sibling row. The event filter installed on the row sends its
 * moves, resizes, shows and hides to follow(), which copies visibility, geometry and stacking onto
 * this widget. Painting then stretches the opacity stops over the widget's own height in the
 * current surface colour.
 */
#include "window/composerbackdrop.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace quendel {

ComposerBackdrop::ComposerBackdrop(QWidget *row, QColor surface)
    : QWidget(row->parentWidget())
    , m_row(row)
    , m_surface(std::move(surface))
{
    setObjectName(QStringLiteral("ComposerBackdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    row->installEventFilter(this);
    stackUnder(row);
    follow();
}

void ComposerBackdrop::setSurface(const QColor &surface)
{
    m_surface = surface;
    update();
}

QGradientStops ComposerBackdrop::opacityStops()
{
    return {{0.0, QColor::fromRgbF(0, 0, 0, 0)}, {0.45, QColor::fromRgbF(0, 0, 0, 0.72f)}, {1.0, QColor(Qt::black)}};
}

bool ComposerBackdrop::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row && (event->type() == QEvent::Move || event->type() == QEvent::Resize
                             || event->type() == QEvent::Show || event->type() == QEvent::Hide))
        follow();
    return QWidget::eventFilter(watched, event);
}

void ComposerBackdrop::follow()
{
    // isVisibleTo() disregards whether the parent itself is on screen yet, so only the row's own
    // hiding hides the backdrop.
    setVisible(m_row->isVisibleTo(parentWidget()));
    const QRect row = m_row->geometry();
    // The bottom edge stays the row's: y 500 and height 40 give y 476 and height 64.
    setGeometry(row.x(), row.y() - fadeExtent, row.width(), row.height() + fadeExtent);
    stackUnder(m_row);
}

void ComposerBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    for (const QGradientStop &stop : opacityStops()) {
        QColor color = m_surface;
        // The surface's own alpha scales each stop, so a surface at 0.5 reaches 0.36 at the middle
        // stop.
        color.setAlphaF(stop.second.alphaF() * m_surface.alphaF());
        gradient.setColorAt(stop.first, color);
    }
    painter.fillRect(rect(), gradient);
}

} // namespace quendel
