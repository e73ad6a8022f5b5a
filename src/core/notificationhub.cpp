#include "core/notificationhub.h"

#include <QCoreApplication>
#include <QThread>

namespace quendel {

NotificationHub &NotificationHub::instance()
{
    static NotificationHub *hub = [] {
        auto *created = new NotificationHub;
        if (auto *app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return *hub;
}

void NotificationHub::post(const QString &name, const QVariantMap &userInfo)
{
    if (QThread::currentThread() == thread()) {
        Q_EMIT notified(name, userInfo);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, name, userInfo] { Q_EMIT notified(name, userInfo); }, Qt::QueuedConnection);
}

} // namespace quendel
