/*
 * Shows a waiting state on one widget through an opacity effect and a placeholder laid over it.
 * The processing kind, the focus flag and the theme's motion setting decide both. When one of them
 * changes, restartPulse must run before refresh, because refresh derives the opacity from the
 * resting phase that restartPulse resets. While the pulse timer runs, each tick flips that phase
 * and refreshes again.
 */
#include "transcripts/reader/transcriptprocessingeffect.h"

#include "transcripts/reader/transcripttranslationshimmer.h"
#include "ui/design/theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace quendel {

TranscriptProcessingEffect::TranscriptProcessingEffect(QWidget *target, TranscriptProcessingKind kind,
                                                       std::optional<bool> isFocused)
    : QObject(target)
    , m_target(target)
    , m_kind(kind)
    , m_isFocused(isFocused)
{
    m_opacity = new QGraphicsOpacityEffect(target);
    m_opacity->setOpacity(1.0);
    // The widget takes ownership of the effect and deletes one set earlier, so it can't carry
    // another graphics effect alongside this one.
    target->setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setDuration(300);
    m_fade->setEasingCurve(QEasingCurve::InOutQuad);
    m_placeholder = new TranscriptTranslationShimmer(target);
    m_placeholder->hide();
    target->installEventFilter(this);
    m_pulse.setInterval(pulseMs);
    // A tick moves one way only, so with 1000 ms ticks a full cycle of dimming and returning takes
    // 2000 ms.
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        m_resting = !m_resting;
        refresh(true);
    });
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        restartPulse();
        refresh(false);
    });
    restartPulse();
    refresh(false);
}

TranscriptProcessingEffect::~TranscriptProcessingEffect() = default;

void TranscriptProcessingEffect::setKind(TranscriptProcessingKind kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    restartPulse();
    refresh(true);
}

void TranscriptProcessingEffect::setFocused(std::optional<bool> isFocused)
{
    if (isFocused == m_isFocused)
        return;
    m_isFocused = isFocused;
    restartPulse();
    refresh(true);
}

void TranscriptProcessingEffect::restartPulse()
{
    // This tests whether the focus flag is absent, not whether it is false: a known false holds a
    // steady dim instead of pulsing.
    const bool pulse = m_kind == TranscriptProcessingKind::Action && !m_isFocused && !Theme::shared().reduceMotion();
    // A change of the pulse starts it over from full strength.
    m_resting = false;
    if (pulse)
        m_pulse.start();
    else
        m_pulse.stop();
}

qreal TranscriptProcessingEffect::targetOpacity() const
{
    if (m_kind != TranscriptProcessingKind::Action || Theme::shared().reduceMotion())
        return 1.0;
    if (m_isFocused)
        return *m_isFocused ? 1.0 : dimmedOpacity;
    return m_resting ? dimmedOpacity : 1.0;
}

qreal TranscriptProcessingEffect::opacity() const
{
    return m_opacity->opacity();
}

bool TranscriptProcessingEffect::isRedacted() const
{
    // Visibility also depends on the ancestors, so this is false during a translation while the
    // target itself is hidden.
    return m_placeholder->isVisible();
}

bool TranscriptProcessingEffect::isShimmering() const
{
    return m_placeholder->isSweeping();
}

void TranscriptProcessingEffect::refresh(bool animated)
{
    const bool translating = m_kind == TranscriptProcessingKind::Translation;
    const bool reduceMotion = Theme::shared().reduceMotion();
    if (m_target) {
        m_placeholder->setGeometry(m_target->rect());
        m_placeholder->setVisible(translating);
        m_placeholder->raise();
    }
    m_placeholder->setSweeping(translating && !reduceMotion);
    const qreal target = targetOpacity();
    // A running fade would overwrite an opacity set directly. Stopping it keeps the value reached,
    // so a fade interrupted at 0.7 continues from 0.7 without a jump.
    m_fade->stop();
    if (!animated || reduceMotion) {
        m_opacity->setOpacity(target);
    } else {
        m_fade->setStartValue(m_opacity->opacity());
        m_fade->setEndValue(target);
        m_fade->start();
    }
    // A fully opaque effect would only cost an offscreen pass.
    m_opacity->setEnabled(target < 1.0 || m_fade->state() == QAbstractAnimation::Running);
}

bool TranscriptProcessingEffect::eventFilter(QObject *watched, QEvent *event)
{
    // The placeholder is in no layout here, so it must follow the target's size by hand.
    if (watched == m_target && event->type() == QEvent::Resize)
        m_placeholder->setGeometry(m_target->rect());
    return QObject::eventFilter(watched, event);
}

} // namespace quendel
