/*
 * Asks the bus daemon, not the notification service, whether the service's name has an owner, and
 * suspends the coroutine until the reply comes.
 */
#include "platform/notifications/notificationserviceprobe.h"

#include "platform/notifications/desktopnotificationcenter.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QCoro/QCoroDBusPendingCall>

namespace quendel {

QCoro::Task<bool> isNotificationServiceRunning(QDBusConnection bus)
{
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    call << DesktopNotificationCenter::serviceName;
    const QDBusPendingCall pending = bus.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    // An error reply, such as a timeout, fails the type test and gives false. The list is checked
    // before constFirst(), which must not be called on an empty one.
    co_return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && reply.arguments().constFirst().toBool();
}

} // namespace quendel
