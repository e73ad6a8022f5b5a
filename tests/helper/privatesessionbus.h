#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quendel::test {

/// A session bus of the test's own whose only activatable service is the built helper, started
/// with `helperArguments`. Stopping the bus ends the helper it started.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QStringList &helperArguments);
    ~PrivateSessionBus();

    QString address() const { return m_address; }
    /// A new connection of its own to the bus, as a separate caller.
    QDBusConnection connect(const QString &name);
    /// The helper's process id, when it runs.
    qint64 helperProcessId();

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
    qint64 m_helperPid = 0;
};

} // namespace quendel::test
