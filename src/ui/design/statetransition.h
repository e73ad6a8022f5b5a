#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace quendel {

/// The 0.15 s ease-in-out change between two looks of a control (hover, selection). The owner
/// keeps its previous and current state, calls `start()` when the state changes and paints the
/// blend at `progress()`. Under reduce motion `start()` completes at once.
class StateTransition : public QObject {
    Q_OBJECT
public:
    explicit StateTransition(QObject *parent = nullptr);

    void start();
    /// 0 at the previous look, 1 at the current one.
    qreal progress() const { return m_progress; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }

    /// `from` and `to` mixed at `progress()`, alpha included.
    QColor blend(const QColor &from, const QColor &to) const;
    qreal blend(qreal from, qreal to) const { return from + (to - from) * m_progress; }

Q_SIGNALS:
    /// A new frame of the transition is due (repaint).
    void frame();

private:
    QVariantAnimation m_animation;
    qreal m_progress = 1.0;
};

} // namespace quendel
