#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>

namespace quendel {

/// The one phase of every placeholder shimmer in the application. All overlays read the same
/// phase, so rows that started shimmering at different moments sweep in step. One timer ticks
/// while at least one overlay is subscribed and stops with the last.
class ShimmerClock : public QObject {
    Q_OBJECT
public:
    /// Length of one sweep across a line.
    static constexpr int periodMs = 1800;

    static ShimmerClock &shared();

    /// Position in the current sweep, from 0 (start) to 1 (end).
    qreal phase() const;
    bool isRunning() const { return m_timer.isActive(); }

    void subscribe(const QObject *subscriber);
    void unsubscribe(const QObject *subscriber);

Q_SIGNALS:
    void ticked();

private:
    ShimmerClock();

    QElapsedTimer m_clock;
    QTimer m_timer;
    QSet<const QObject *> m_subscribers;
};

} // namespace quendel
