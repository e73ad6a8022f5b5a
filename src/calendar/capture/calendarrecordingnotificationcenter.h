#pragma once

#include "platform/notifications/notificationcontent.h"

#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

namespace quendel {

/// A notification to show once `interval` seconds have passed after it was added.
struct CalendarNotificationRequest {
    QString identifier;
    NotificationContent content;
    double interval = 1.0;
};

/// Where the end-of-meeting reminder adds and removes its timed notification.
class CalendarRecordingNotificationCenter {
public:
    virtual ~CalendarRecordingNotificationCenter() = default;

    /// Completes once the center has accepted `request`; throws when it refuses it.
    virtual QCoro::Task<void> add(CalendarNotificationRequest request) = 0;
    /// Forgets the requests with these identifiers that have not been shown yet.
    virtual void removePendingRequests(const QStringList &identifiers) = 0;
    /// Takes away the shown notifications of these identifiers.
    virtual void removeDeliveredNotifications(const QStringList &identifiers) = 0;
};

} // namespace quendel
