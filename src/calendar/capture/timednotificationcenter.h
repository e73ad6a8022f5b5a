#pragma once

#include "calendar/capture/calendarrecordingnotificationcenter.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <memory>

namespace quendel {

class DesktopNotificationCenter;
class SleepWatcher;

/// Timed notifications on the desktop notification service: a request waits on the clock until
/// its wall-clock deadline and is then shown through `DesktopNotificationCenter`, which posts it
/// with its category's buttons and answers its actions. Waits stop while the computer sleeps, so a
/// wake makes every overdue request show at once. Nothing outlives the process. Main thread.
class TimedNotificationCenter : public QObject, public CalendarRecordingNotificationCenter {
    Q_OBJECT
public:
    TimedNotificationCenter(DesktopNotificationCenter &desktop, Clock &clock = Clock::system(),
                            SleepWatcher *sleepWatcher = nullptr, QObject *parent = nullptr);
    ~TimedNotificationCenter() override;

    /// A center posting through a desktop notification center of its own on the session bus.
    static std::shared_ptr<TimedNotificationCenter> onSessionBus(Clock &clock = Clock::system());

    QCoro::Task<void> add(CalendarNotificationRequest request) override;
    void removePendingRequests(const QStringList &identifiers) override;
    void removeDeliveredNotifications(const QStringList &identifiers) override;

    /// Requests still waiting for their deadline.
    QStringList pendingIdentifiers() const { return m_pending.keys(); }

private:
    struct Pending {
        NotificationContent content;
        QDateTime deadline;
        CancellationToken wait;
    };

    static QCoro::Task<void> waitFor(QPointer<TimedNotificationCenter> self, Clock &clock, QString identifier,
                                     std::chrono::milliseconds duration, CancellationToken token);
    static QCoro::Task<void> send(QPointer<TimedNotificationCenter> self, QString identifier);
    void sendOverdue();

    QPointer<DesktopNotificationCenter> m_desktop;
    Clock &m_clock;
    QHash<QString, Pending> m_pending;
    /// Requests being posted now, and those of them taken back meanwhile.
    QSet<QString> m_sending;
    QSet<QString> m_takenBackWhileSending;
    /// The service's id of each shown request.
    QHash<QString, uint> m_delivered;
};

} // namespace quendel
