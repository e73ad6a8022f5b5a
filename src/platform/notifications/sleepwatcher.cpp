/*
 * Turns logind's D-Bus signal about sleeping into `resumed`, through a connection to a private
 * slot.
 */
#include "platform/notifications/sleepwatcher.h"

namespace quendel {

SleepWatcher::SleepWatcher(QObject *parent)
    : QObject(parent)
{
}

SleepWatcher *SleepWatcher::logind(QDBusConnection systemBus, QObject *parent)
{
    auto *watcher = new SleepWatcher(parent);
    systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), watcher,
                      SLOT(onPrepareForSleep(bool)));
    return watcher;
}

void SleepWatcher::onPrepareForSleep(bool goingToSleep)
{
    // The signal comes twice per suspend, with true before it and false after waking; only the
    // second is passed on.
    if (!goingToSleep)
        Q_EMIT resumed();
}

} // namespace quendel
