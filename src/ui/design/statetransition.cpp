#include "ui/design/statetransition.h"

#include "ui/design/theme.h"

#include <QColor>

namespace quendel {

StateTransition::StateTransition(QObject *parent)
    : QObject(parent)
{
    m_animation.setDuration(150);
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        Q_EMIT frame();
    });
}

void StateTransition::start()
{
    m_animation.stop();
    if (Theme::shared().reduceMotion()) {
        m_progress = 1.0;
        Q_EMIT frame();
        return;
    }
    m_progress = 0.0;
    m_animation.start();
}

QColor StateTransition::blend(const QColor &from, const QColor &to) const
{
    // A clear end takes the other end's hue, so a fade in or out does not pass through grey.
    const QColor a = from.alpha() == 0 ? QColor(to.red(), to.green(), to.blue(), 0) : from;
    const QColor b = to.alpha() == 0 ? QColor(from.red(), from.green(), from.blue(), 0) : to;
    const auto mix = [this](int x, int y) { return qRound(x + (y - x) * m_progress); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), mix(a.alpha(), b.alpha()));
}

} // namespace quendel
