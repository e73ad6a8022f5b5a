#pragma once

#include "platform/notifications/notificationcategory.h"
#include "platform/notifications/notificationcontent.h"
#include "platform/notifications/notificationresponse.h"

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

/// The application's notifications on the desktop notification service
/// (org.freedesktop.Notifications): posts them with the buttons of their category, and turns the
/// service's ActionInvoked and NotificationClosed signals for them into answers. Only signals from
/// the current owner of the service's name, about notifications posted here, are answered.
/// Main thread.
class DesktopNotificationCenter : public QObject {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interfaceName = QStringLiteral("org.freedesktop.Notifications");

    /// The reasons of NotificationClosed.
    enum class CloseReason : uint { Expired = 1, Dismissed = 2, Closed = 3, Undefined = 4 };

    explicit DesktopNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    /// Replaces the known categories; a notification of an unknown category has no buttons.
    void setNotificationCategories(const QList<NotificationCategory> &categories);
    QList<NotificationCategory> notificationCategories() const { return m_categories; }

    /// Decides from a notification's values whether it is shown while the application is in front;
    /// without a rule nothing is.
    void setForegroundRule(std::function<bool(const QVariantMap &userInfo)> rule);
    /// Tells whether the application is in front; by default whether it is the active application.
    void setFrontmostCheck(std::function<bool()> check);

    /// Whether notifications can be shown: true once the notification service answers, false when
    /// no service or no session bus runs. Throws `DesktopNotificationError` when the service fails otherwise.
    QCoro::Task<bool> requestAuthorization();

    /// Shows `content` and returns the service's identifier of it, or none when the foreground rule
    /// keeps it hidden. Throws `DesktopNotificationError` when the service refuses it.
    QCoro::Task<std::optional<uint>> post(NotificationContent content);

    /// Takes a shown notification away; it is answered no more.
    void withdraw(uint id);
    /// Takes away every notification this center showed.
    void removeAllDeliveredNotifications();
    /// The notifications shown and not yet answered, closed or withdrawn.
    QList<uint> deliveredNotifications() const { return m_delivered.keys(); }

Q_SIGNALS:
    void responseReceived(const quendel::NotificationResponse &response);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);
    void onActivationToken(uint id, const QString &token);

private:
    struct Delivered {
        QString categoryIdentifier;
        QVariantMap userInfo;
        QString activationToken;
    };

    const NotificationCategory *category(const QString &identifier) const;
    QCoro::Task<QStringList> capabilities();

    QDBusConnection m_bus;
    QList<NotificationCategory> m_categories;
    std::function<bool(const QVariantMap &)> m_foregroundRule;
    std::function<bool()> m_isFrontmost;
    std::optional<QStringList> m_capabilities;
    QHash<uint, Delivered> m_delivered;
};

} // namespace quendel
