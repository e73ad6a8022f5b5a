#include "transcripts/library/collectionschangenotice.h"

#include "core/notificationhub.h"


namespace quendel {

void postCollectionsDidChange(QObject *sender)
{
    // Always delivered from the event loop: a listener never reloads inside the poster's call.
    NotificationHub &hub = NotificationHub::instance();
    const QVariantMap userInfo{{QLatin1String(collectionsChangeSenderKey), QVariant::fromValue(sender)}};
    QMetaObject::invokeMethod(
        &hub, [&hub, userInfo] { hub.post(Notifications::collectionsDidChange, userInfo); }, Qt::QueuedConnection);
}

QObject *collectionsChangeSender(const QVariantMap &userInfo)
{
    return userInfo.value(QLatin1String(collectionsChangeSenderKey)).value<QObject *>();
}

} // namespace quendel
