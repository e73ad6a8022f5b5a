#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace quendel {

class Clock;

/// The hover cross-fade of citation pills: the pill under the pointer fades in while the one it
/// left fades out, over 0.18 s on one 16 ms timer, or at once under reduce motion.
class PillHoverAnimation : public QObject {
    Q_OBJECT
public:
    static constexpr qreal seconds = 0.18;

    explicit PillHoverAnimation(QObject *parent = nullptr);

    int hovered() const { return m_hovered; }
    /// How far pill `index` is highlighted, 0 to 1.
    qreal highlight(int index) const;
    bool isAnimating() const { return m_timer.isActive(); }
    /// Moves the hover to pill `index` (or -1); `animate` false switches at once.
    void setHovered(int index, bool animate);
    /// Ends any fade and forgets the hover.
    void reset();
    /// Time source of the fade; tests drive it.
    void setClock(const Clock *clock) { m_clock = clock; }

signals:
    /// The highlights changed: repaint.
    void changed();

private:
    double nowMilliseconds() const;
    void step();

    const Clock *m_clock = nullptr;
    QElapsedTimer m_uptime;
    QTimer m_timer;
    int m_hovered = -1;
    int m_fading = -1;
    double m_start = 0;
};

} // namespace quendel
