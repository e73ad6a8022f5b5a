#include "transcripts/library/collectionschangenotice.h"

#include "core/notificationhub.h"

namespace quendel {

void postCollectionsDidChange(QObject *sender)
{
    NotificationHub::instance().post(Notifications::collectionsDidChange,
                                     {{QLatin1String(collectionsChangeSenderKey), QVariant::fromValue(sender)}});
}

QObject *collectionsChangeSender(const QVariantMap &userInfo)
{
    return userInfo.value(QLatin1String(collectionsChangeSenderKey)).value<QObject *>();
}

} // namespace quendel
