#pragma once

#include "calendar/capture/calendarrecordingnotificationcenter.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QCoro/QCoroSignal>
#include <memory>

namespace quendel::test {

/// A notification center that records what it is asked and completes every add on a later turn
/// of the event loop; `holdAdds` keeps adds waiting until `releaseAdds`, `failAdds` makes them throw.
class FakeReminderCenter : public QObject, public CalendarRecordingNotificationCenter {
    Q_OBJECT
public:
    struct Call {
        QString kind; ///< "add", "removePending" or "removeDelivered"
        QString identifier;
    };

    QCoro::Task<void> add(CalendarNotificationRequest request) override
    {
        added.append(request);
        calls.append({QStringLiteral("add"), request.identifier});
        if (holdAdds) {
            co_await qCoro(this, &FakeReminderCenter::released);
        } else {
            QTimer tick;
            tick.setSingleShot(true);
            tick.start(0);
            co_await qCoro(&tick, &QTimer::timeout);
        }
        if (failAdds)
            throw std::runtime_error("refused");
        ++completedAdds;
    }
    void removePendingRequests(const QStringList &identifiers) override
    {
        for (const QString &identifier : identifiers)
            calls.append({QStringLiteral("removePending"), identifier});
    }
    void removeDeliveredNotifications(const QStringList &identifiers) override
    {
        for (const QString &identifier : identifiers)
            calls.append({QStringLiteral("removeDelivered"), identifier});
    }

    void releaseAdds() { Q_EMIT released(); }
    /// The identifiers removed from both the pending and the shown notifications.
    QStringList removed() const
    {
        QStringList pending;
        QStringList both;
        for (const Call &call : calls) {
            if (call.kind == QLatin1String("removePending"))
                pending << call.identifier;
            else if (call.kind == QLatin1String("removeDelivered") && pending.contains(call.identifier)
                     && !both.contains(call.identifier))
                both << call.identifier;
        }
        return both;
    }

    QList<CalendarNotificationRequest> added;
    QList<Call> calls;
    int completedAdds = 0;
    bool holdAdds = false;
    bool failAdds = false;

Q_SIGNALS:
    void released();
};

} // namespace quendel::test
