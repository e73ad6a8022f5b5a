#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace quendel::test {

/// A desktop notification service of the test's own: owns org.freedesktop.Notifications on the
/// connection it is given, records every Notify and CloseNotification, and emits the service's
/// signals when the test says so.
class TestNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notification {
        uint id = 0;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = 0;
    };

    explicit TestNotificationServer(QDBusConnection connection, QStringList capabilities = {QStringLiteral("actions"),
                                                                                           QStringLiteral("body")});
    ~TestNotificationServer() override;

    QList<Notification> notifications() const { return m_notifications; }
    QList<uint> closeCalls() const { return m_closeCalls; }
    /// The user picks `actionKey`; the service first hands out `activationToken` when one is given.
    void invokeAction(uint id, const QString &actionKey, const QString &activationToken = {});
    /// The notification goes away for `reason` (1 expired, 2 dismissed, 3 closed by a call).
    void close(uint id, uint reason);

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString &actionKey);
    void ActivationToken(uint id, const QString &activationToken);

private:
    QDBusConnection m_connection;
    QStringList m_capabilities;
    QList<Notification> m_notifications;
    QList<uint> m_closeCalls;
    uint m_nextId = 41;
};

} // namespace quendel::test
