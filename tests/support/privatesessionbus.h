#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quendel::test {

/// A session bus of the test's own, with the activatable services the test names. Stopping the
/// bus ends the services it started.
class PrivateSessionBus {
public:
    /// A service the bus starts when a caller first names it: its bus name and its command line.
    struct ActivatableService {
        QString name;
        QString command;
    };

    explicit PrivateSessionBus(const QList<ActivatableService> &services = {});
    ~PrivateSessionBus();

    QString address() const { return m_address; }
    /// A new connection of its own to the bus, as a separate caller.
    QDBusConnection connect(const QString &name);
    /// The process id of the activatable service `name`, when it runs.
    qint64 serviceProcessId(const QString &name);

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    QList<ActivatableService> m_services;
    QHash<QString, qint64> m_servicePids;
};

} // namespace quendel::test
