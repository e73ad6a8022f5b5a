#pragma once

#include <QDBusConnection>
#include <QCoro/QCoroTask>

namespace quendel {

/// Whether someone owns the desktop notification service's name (org.freedesktop.Notifications)
/// on `bus` right now; false without a bus or when the bus does not answer. Asks without starting
/// the service.
QCoro::Task<bool> isNotificationServiceRunning(QDBusConnection bus = QDBusConnection::sessionBus());

} // namespace quendel
