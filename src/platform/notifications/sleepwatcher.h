#pragma once

#include <QDBusConnection>
#include <QObject>

namespace quendel {

/// Tells when the computer wakes from a suspend: logind's PrepareForSleep(false) on the system
/// bus. Without a system bus (a container, a test) it never reports; tests emit `resumed` themselves.
class SleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SleepWatcher(QObject *parent = nullptr);
    /// Watches logind on `systemBus`.
    static SleepWatcher *logind(QDBusConnection systemBus = QDBusConnection::systemBus(), QObject *parent = nullptr);

Q_SIGNALS:
    void resumed();

private Q_SLOTS:
    void onPrepareForSleep(bool goingToSleep);
};

} // namespace quendel
