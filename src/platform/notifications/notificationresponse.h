#pragma once

#include <QString>
#include <QVariantMap>

namespace quendel {

/// The user's answer to a notification: the action chosen, the notification's values, and the
/// activation token the notification service gave for bringing a window to the front ("" when
/// it gave none).
struct NotificationResponse {
    /// A click on the notification itself (the notification service's own key for it).
    static inline const QString defaultActionIdentifier = QStringLiteral("default");
    /// The user closed a notification whose category reports dismissals.
    static inline const QString dismissActionIdentifier = QStringLiteral("dismiss");

    QString actionIdentifier;
    QVariantMap userInfo;
    QString activationToken;
};

} // namespace quendel
