#include "privatesessionbus.h"

#include "testsupport.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

namespace quendel::test {

namespace {

void writeText(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

bool processExists(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

PrivateSessionBus::PrivateSessionBus(const QList<ActivatableService> &services)
    : m_services(services)
{
    const QString serviceFolder = m_folder.filePath(QStringLiteral("services"));
    QDir().mkpath(serviceFolder);
    for (const ActivatableService &service : services) {
        writeText(serviceFolder + QLatin1Char('/') + service.name + QStringLiteral(".service"),
                  QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(service.name, service.command));
    }
    const QString config = m_folder.filePath(QStringLiteral("bus.conf"));
    writeText(config, QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                     "<busconfig>\n"
                                     "  <type>session</type>\n"
                                     "  <listen>unix:dir=%1</listen>\n"
                                     "  <servicedir>%2</servicedir>\n"
                                     "  <policy context=\"default\">\n"
                                     "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                                     "    <allow eavesdrop=\"true\"/>\n"
                                     "    <allow own=\"*\"/>\n"
                                     "  </policy>\n"
                                     "</busconfig>\n")
                          .arg(m_folder.path(), serviceFolder));
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    EXPECT_TRUE(waitUntil([this] { return m_daemon.canReadLine(); }));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    QList<QPair<QString, qint64>> started;
    for (const ActivatableService &service : std::as_const(m_services))
        started.append({service.name, serviceProcessId(service.name)});
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
    for (const auto &[name, pid] : std::as_const(started)) {
        EXPECT_TRUE(waitUntil([pid] { return !processExists(pid); }, std::chrono::seconds(5)))
            << name.toStdString() << " outlived its bus";
        if (processExists(pid))
            ::kill(pid_t(pid), SIGKILL);
    }
}

QDBusConnection PrivateSessionBus::connect(const QString &name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

qint64 PrivateSessionBus::serviceProcessId(const QString &name)
{
    if (m_servicePids.value(name) == 0) {
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("bus-probe"));
        const QDBusReply<uint> pid = probe.interface()->servicePid(name);
        if (pid.isValid())
            m_servicePids.insert(name, pid.value());
        QDBusConnection::disconnectFromBus(QStringLiteral("bus-probe"));
    }
    return m_servicePids.value(name);
}

} // namespace quendel::test
