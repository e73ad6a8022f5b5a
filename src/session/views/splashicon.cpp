#include "session/views/splashicon.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QSvgRenderer>

// The artwork is compiled into this static library; its resources register on first use.
static void registerViewResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(views);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace quendel {

SplashIcon::SplashIcon(int size, qreal shadowOpacity, int shadowOffsetY, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    registerViewResources();
    setFixedSize(size, size);
    setAccessibleName(QString()); // decorative
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18 * 2);
    shadow->setOffset(0, shadowOffsetY);
    shadow->setColor(QColor(0, 0, 0, int(shadowOpacity * 255)));
    setGraphicsEffect(shadow);
}

QSize SplashIcon::sizeHint() const
{
    return {m_size, m_size};
}

void SplashIcon::paintEvent(QPaintEvent *)
{
    static QSvgRenderer renderer(QStringLiteral(":/session/SplashIcon.svg"));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(rect()));
}

} // namespace quendel
