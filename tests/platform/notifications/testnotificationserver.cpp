/*
 * Acts as the desktop notification service on a given bus connection. Its exported slots record
 * what clients call, for tests to read back, while invokeAction and close emit the signals a
 * user's action would cause. Ids are not checked against those handed out, so tests can also
 * signal about unknown or closed notifications.
 */
#include "testnotificationserver.h"

#include <gtest/gtest.h>

namespace quendel::test {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

TestNotificationServer::TestNotificationServer(QDBusConnection connection, QStringList capabilities)
    : m_connection(std::move(connection))
    , m_capabilities(std::move(capabilities))
{
    // The object is registered before the name, so a client that sees the service can already
    // reach its methods.
    EXPECT_TRUE(m_connection.registerObject(path, this, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    EXPECT_TRUE(m_connection.registerService(service));
}

TestNotificationServer::~TestNotificationServer()
{
    m_connection.unregisterService(service);
    m_connection.unregisterObject(path);
}

void TestNotificationServer::invokeAction(uint id, const QString &actionKey, const QString &activationToken)
{
    if (!activationToken.isEmpty())
        Q_EMIT ActivationToken(id, activationToken);
    Q_EMIT ActionInvoked(id, actionKey);
}

void TestNotificationServer::close(uint id, uint reason)
{
    Q_EMIT NotificationClosed(id, reason);
}

uint TestNotificationServer::Notify(const QString &appName, uint, const QString &appIcon, const QString &summary,
                                    const QString &body, const QStringList &actions, const QVariantMap &hints,
                                    int expireTimeout)
{
    // Each call gets a fresh id, counting up from 41, even when the client asks to replace a
    // notification.
    const uint id = m_nextId++;
    m_notifications.append(Notification{id, appName, appIcon, summary, body, actions, hints, expireTimeout});
    return id;
}

void TestNotificationServer::CloseNotification(uint id)
{
    m_closeCalls.append(id);
    Q_EMIT NotificationClosed(id, 3);
}

QStringList TestNotificationServer::GetCapabilities()
{
    return m_capabilities;
}

QString TestNotificationServer::GetServerInformation(QString &vendor, QString &version, QString &specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("test-notification-server");
}

} // namespace quendel::test
