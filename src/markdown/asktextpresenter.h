#pragma once

#include "markdown/asktextrevealbuffer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace quendel {

class Clock;

/// Publishes the shown prefix of a streamed answer and reveals the rest at a steady pace, one
/// step every 16 ms while characters are hidden. The timer belongs to the presenter, so the loop
/// ends with it.
class AskTextPresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString visible READ visible NOTIFY visibleChanged)
public:
    explicit AskTextPresenter(QObject *parent = nullptr);

    QString visible() const { return m_visible; }
    QString target() const { return m_target; }
    bool isRevealing() const { return m_loop.isActive(); }
    const AskTextRevealBuffer &buffer() const { return m_buffer; }
    /// Time source of the steps; tests drive it.
    void setClock(const Clock *clock) { m_clock = clock; }

    /// A new text: paced when streaming (or still revealing), whole when `immediate` (reduce
    /// motion, a stopped run) or when a settled answer is replaced.
    void update(const QString &text, bool isStreaming, bool immediate);
    /// The whole text at once, as when the view is first shown.
    void showAll(const QString &text, bool isStreaming);
    /// Halts the reveal; what is shown stays.
    void stop();
    /// One step of the loop: reveal what the time since the last step earned.
    void step();

Q_SIGNALS:
    void visibleChanged();

private:
    double uptimeSeconds() const;
    void publishVisible();

    QString m_visible;
    QString m_target;
    AskTextRevealBuffer m_buffer;
    bool m_wasStreaming = false;
    QTimer m_loop;
    QElapsedTimer m_uptime;
    const Clock *m_clock = nullptr;
    double m_lastStep = 0;
};

} // namespace quendel
