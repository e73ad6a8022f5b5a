/*
 * Runs a private D-Bus daemon that can start the helper under test. The constructor writes a
 * service file and a bus configuration into a temporary folder, starts the daemon on them and
 * reads the address it prints; later connections use that address. The helper's process id is
 * asked of the bus and then kept, because teardown needs it once the bus is gone. Teardown closes
 * the connections, stops the daemon and checks that the helper ends too.
 */
#include "privatesessionbus.h"

#include "recording/conversion/conversionprotocol.h"
#include "testsupport.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <algorithm>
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
    // Signal 0 delivers nothing and just tests whether the process can be signalled. The check for
    // a positive id matters because kill with 0 addresses the caller's whole process group; an id
    // of 0 therefore counts as no process.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

} // namespace

PrivateSessionBus::PrivateSessionBus(const QStringList &helperArguments)
{
    const QString services = m_folder.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    // The activation file as installed, with the built helper and the test's arguments on its Exec line.
    QStringList lines = QString::fromUtf8(readFile(QStringLiteral(QUENDEL_HELPER_SERVICE_FILE))).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.count(QStringLiteral("Name=") + ConversionProtocol::serviceName), 1);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(QStringLiteral("Exec=")); }), 1);
    for (QString &line : lines) {
        if (line.startsWith(QStringLiteral("Exec=")))
            line = QStringLiteral("Exec=%1 %2").arg(QStringLiteral(QUENDEL_HELPER_EXECUTABLE), helperArguments.join(QLatin1Char(' ')));
    }
    writeText(services + QStringLiteral("/io.tarnelo.Quendel.Helper.service"), lines.join(QLatin1Char('\n')));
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
                          .arg(m_folder.path(), services));
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // The daemon writes its address to descriptor 1, its standard output, as one line. Waiting for
    // the whole line keeps readLine from returning part of it, and trimmed drops the newline.
    EXPECT_TRUE(waitUntil([this] { return m_daemon.canReadLine(); }));
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    // Asked before the daemon stops, since only a running bus can name the owner of the service.
    // If no helper ran this is 0, and the wait below ends at once.
    const qint64 helper = helperProcessId();
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
    EXPECT_TRUE(waitUntil([helper] { return !processExists(helper); }, std::chrono::seconds(5)))
        << "the helper outlived its bus";
    if (processExists(helper))
        ::kill(pid_t(helper), SIGKILL);
}

QDBusConnection PrivateSessionBus::connect(const QString &name)
{
    m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

qint64 PrivateSessionBus::helperProcessId()
{
    // 0 means no helper has been seen yet, so the bus is asked again on the next call; a found id
    // is kept.
    if (m_helperPid == 0) {
        QDBusConnection probe = QDBusConnection::connectToBus(m_address, QStringLiteral("bus-probe"));
        const QDBusReply<uint> pid = probe.interface()->servicePid(ConversionProtocol::serviceName);
        if (pid.isValid())
            m_helperPid = pid.value();
        QDBusConnection::disconnectFromBus(QStringLiteral("bus-probe"));
    }
    return m_helperPid;
}

} // namespace quendel::test
