#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace quendel {

/// Names of the application-wide notifications.
namespace Notifications {
inline const QString collectionsDidChange = QStringLiteral("quendel.collectionsDidChange");
inline const QString calendarConnectionChanged = QStringLiteral("quendel.calendarConnectionChanged");
inline const QString transcriptionDidFinish = QStringLiteral("quendel.transcriptionDidFinish");
/// The account's names and e-mail address as just saved: "firstName", "lastName", "email".
inline const QString accountProfileDidChange = QStringLiteral("quendel.accountProfileDidChange");
} // namespace Notifications

/// The one in-process hub of named notifications ("quendel.…"). Lives on the main thread;
/// `post` may be called from any thread and is delivered there.
class NotificationHub : public QObject {
    Q_OBJECT
public:
    static NotificationHub &instance();

    /// Emits `notified` with the name and payload (queued when called off the main thread).
    void post(const QString &name, const QVariantMap &userInfo = {});

Q_SIGNALS:
    void notified(const QString &name, const QVariantMap &userInfo);

private:
    NotificationHub() = default;
};

} // namespace quendel
