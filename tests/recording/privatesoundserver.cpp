/*
 * Runs a PulseAudio daemon of the tests' own as a child process, with two null sinks, speakers and
 * micsink, and puts its socket, log and runtime files in one folder. Starting goes in a fixed
 * order: launch the daemon, poll until pactl gets an answer, add the keep-alive streams, choose
 * the default devices, then wait until both monitors deliver. Later queries and changes each run
 * pactl as a short process against the socket "native", so they need a server that has been
 * started and is not suspended. ScopedSoundServer points the test process itself at a server by
 * way of PULSE_SERVER.
 */
#include "privatesoundserver.h"

#include "audiofixtures.h"
#include "recording/trackinfo.h"
#include "testsupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <csignal>
#include <cstdio>

namespace quendel::test {

PrivateSoundServer::PrivateSoundServer(Input input)
    : m_input(input)
{
}

PrivateSoundServer::~PrivateSoundServer()
{
    // A process halted by SIGSTOP does not act on SIGTERM until it is continued. Without this, a
    // suspended server would sit out the whole wait in stopProcesses and have to be killed.
    resume();
    stopProcesses();
}

QByteArray PrivateSoundServer::address() const
{
    return addressOf(QStringLiteral("native"));
}

QByteArray PrivateSoundServer::addressOf(const QString &socket) const
{
    return QByteArrayLiteral("unix:") + m_folder.filePath(socket).toUtf8();
}

QProcessEnvironment PrivateSoundServer::clientEnvironment() const
{
    return environmentFor(QStringLiteral("native"));
}

bool PrivateSoundServer::start()
{
    return startOn(QStringLiteral("native")) && settle();
}

bool PrivateSoundServer::restart(Wait wait)
{
    // Set up on a socket of its own, with the address handed to the setup's own processes only:
    // the code under test finds the new server once it is set up, as it would find a server that
    // starts in one piece.
    const QString next = QStringLiteral("native-next");
    // startOn stops the old server before it launches the next. A listening Unix socket stays
    // bound to its file when that file is renamed, so the rename puts the running server at the
    // usual address in one step, replacing a leftover file there. The keep-alive streams, already
    // connected, are not disturbed.
    if (!startOn(next)
        || ::rename(QFile::encodeName(m_folder.filePath(next)).constData(),
                    QFile::encodeName(m_folder.filePath(QStringLiteral("native"))).constData())
            != 0)
        return false;
    // Taken before settling, so it marks when the server could be reached at its address, not when
    // its monitors had become prompt.
    m_returnedAt = hostTimeNanos();
    return wait == Wait::UntilInPlace || settle();
}

QProcessEnvironment PrivateSoundServer::environmentFor(const QString &socket) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces an inherited PULSE_SERVER in this copy only; the test process keeps its own.
    environment.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(addressOf(socket)));
    return environment;
}

bool PrivateSoundServer::runOn(const QString &socket, const QStringList &arguments, QByteArray *output) const
{
    QProcess pactl;
    pactl.setProcessEnvironment(environmentFor(socket));
    pactl.start(QStringLiteral("pactl"), arguments);
    // The wait gives false both when pactl takes over ten seconds and when it could not be
    // started, and the exit status is looked at only after it succeeds. A pactl still running is
    // killed when the QProcess goes out of scope.
    const bool succeeded =
        pactl.waitForFinished(10000) && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0;
    if (output)
        *output = pactl.readAllStandardOutput();
    return succeeded;
}

bool PrivateSoundServer::settle()
{
    // The probes below get only a source name, so the server they ask is set through this
    // process's environment, which is put back on return.
    const ScopedSoundServer scoped(address());
    const bool settled = waitUntil(
        [] { return monitorDeliversPromptly("speakers.monitor") && monitorDeliversPromptly("micsink.monitor"); },
        std::chrono::seconds(20));
    if (!settled)
        qWarning("the private sound server did not settle");
    return settled;
}

bool PrivateSoundServer::startOn(const QString &socket)
{
    stopProcesses();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Runtime files of its own, apart from the shared server's.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.path());
    // PulseAudio keeps settings and state under these directories too, so the user's own stay out
    // of the test.
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    // Off the session bus, where the shared server holds the sound server's name.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Null sinks without rewinds, as on the shared test server.
    QStringList arguments{QStringLiteral("-n"),
                          QStringLiteral("--daemonize=no"),
                          QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disallow-exit"),
                          QStringLiteral("--disable-shm=yes"),
                          QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--log-target=stderr"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_folder.filePath(socket),
                          QStringLiteral("-L"),
                          QStringLiteral("module-null-sink sink_name=speakers rate=48000 channels=2 norewinds=1"),
                          QStringLiteral("-L"),
                          QStringLiteral("module-null-sink sink_name=micsink rate=48000 channels=1 norewinds=1")};
    for (const QString &module : m_modules)
        arguments << QStringLiteral("-L") << module;
    m_server = std::make_unique<QProcess>();
    m_server->setProcessEnvironment(environment);
    m_server->setStandardOutputFile(QProcess::nullDevice());
    // Appending keeps the output of earlier servers across a restart, so the log printed on
    // failure can hold more than one run.
    m_server->setStandardErrorFile(m_folder.filePath(QStringLiteral("pulseaudio.log")), QIODevice::Append);
    m_server->start(QStringLiteral("pulseaudio"), arguments);
    // A started process need not be listening yet, so pactl is tried until it gets an answer. On
    // failure m_server stays set, and the next stopProcesses ends it.
    if (!m_server->waitForStarted(5000)
        || !waitUntil([&] { return runOn(socket, {QStringLiteral("info")}); }, std::chrono::seconds(20))) {
        qWarning("the private sound server did not start:\n%s",
                 readFile(m_folder.filePath(QStringLiteral("pulseaudio.log"))).constData());
        return false;
    }
    // Each keep-alive stream is moved onto its sink while that is not the default output.
    runOn(socket, {QStringLiteral("set-default-sink"), QStringLiteral("micsink")});
    startKeepAlive(QStringLiteral("speakers"), 2, socket);
    // Besides freeing micsink for its stream, this leaves speakers as the default output once
    // setup is done.
    runOn(socket, {QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    startKeepAlive(QStringLiteral("micsink"), 1, socket);
    // Without a microphone PulseAudio falls back to a monitor as the default input.
    runOn(socket, {QStringLiteral("set-default-source"),
                   m_input == Input::Microphone ? QStringLiteral("micsink.monitor") : QStringLiteral("speakers.monitor")});
    return true;
}

bool PrivateSoundServer::addSink(const QString &name, int channels)
{
    if (!control({QStringLiteral("load-module"), QStringLiteral("module-null-sink"), QStringLiteral("sink_name=") + name,
                  QStringLiteral("rate=48000"), QStringLiteral("channels=") + QString::number(channels),
                  QStringLiteral("norewinds=1")}))
        return false;
    startKeepAlive(name, channels, QStringLiteral("native"));
    return true;
}

// A null sink goes away with the module that made it, so the sink's owner module is looked up and
// unloaded. Its number is accepted as JSON text or as a number. Gives false when no sink has that
// name.
bool PrivateSoundServer::removeSink(const QString &name)
{
    const QString socket = QStringLiteral("native");
    for (const QJsonValue sink : list(socket, QStringLiteral("sinks"))) {
        const QJsonValue module = sink[QLatin1String("owner_module")];
        if (sink[QLatin1String("name")].toString() == name && !module.isUndefined())
            return runOn(socket, {QStringLiteral("unload-module"), module.isString() ? module.toString()
                                                                                     : QString::number(module.toInteger())});
    }
    return false;
}

void PrivateSoundServer::startKeepAlive(const QString &sink, int channels, const QString &socket)
{
    // PulseAudio moves a stream along when the default output changes, unless it was moved by name
    // to a sink that is not the default output: that makes the sink the stream's own choice. So it
    // starts elsewhere, on the default output, and moves to its sink.
    const QString elsewhere = sink == QLatin1String("speakers") ? QStringLiteral("micsink") : QStringLiteral("speakers");
    auto player = std::make_unique<QProcess>();
    player->setProcessEnvironment(environmentFor(socket));
    // Endless zero samples: the stream plays silence and does not end by itself.
    player->setStandardInputFile(QStringLiteral("/dev/zero"));
    player->setStandardOutputFile(QProcess::nullDevice());
    player->setStandardErrorFile(QProcess::nullDevice());
    player->start(QStringLiteral("pacat"),
                  {QStringLiteral("--playback"), QStringLiteral("-d"), elsewhere, QStringLiteral("--rate=48000"),
                   QStringLiteral("--channels=") + QString::number(channels), QStringLiteral("--latency-msec=20")});
    // PulseAudio lists a client's process id as text among the stream's properties, which tells
    // this pacat from the others.
    const QString pid = QString::number(player->processId());
    QString index;
    waitUntil(
        [&] {
            for (const QJsonValue input : list(socket, QStringLiteral("sink-inputs")))
                if (input[QLatin1String("properties")][QLatin1String("application.process.id")].toString() == pid)
                    index = QString::number(input[QLatin1String("index")].toInteger());
            return !index.isEmpty();
        },
        std::chrono::seconds(10));
    // With no index after ten seconds the move is skipped. The player is kept either way, so that
    // stopProcesses ends it.
    if (index.isEmpty() || !runOn(socket, {QStringLiteral("move-sink-input"), index, sink}))
        qWarning("the keep-alive stream of %s could not be moved to it", qPrintable(sink));
    m_keepAlive.push_back(std::move(player));
}

// SIGKILL also ends a suspended server. Waiting lets QProcess notice the end, after which suspend
// and resume do nothing; m_server itself stays set until stopProcesses.
void PrivateSoundServer::kill()
{
    if (m_server) {
        m_server->kill();
        m_server->waitForFinished(5000);
    }
}

// The halted server keeps its sockets open, so clients meet one that has gone silent rather than
// one that has gone away. The state check matters: processId() is 0 when nothing runs, and
// signalling process 0 would halt the test's own process group.
void PrivateSoundServer::suspend()
{
    if (m_server && m_server->state() == QProcess::Running)
        ::kill(pid_t(m_server->processId()), SIGSTOP);
}

void PrivateSoundServer::resume()
{
    if (m_server && m_server->state() == QProcess::Running)
        ::kill(pid_t(m_server->processId()), SIGCONT);
}

// Ends the streams before the server they play to, asking each process to quit before killing it.
// It leaves no players and a null m_server, so a second call does nothing.
void PrivateSoundServer::stopProcesses()
{
    for (auto &player : m_keepAlive) {
        player->terminate();
        if (!player->waitForFinished(3000))
            player->kill();
    }
    m_keepAlive.clear();
    if (m_server) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(5000);
        }
        m_server.reset();
    }
}

bool PrivateSoundServer::control(const QStringList &arguments) const
{
    return runOn(QStringLiteral("native"), arguments);
}

// When pactl fails or its output is not a JSON array the result is empty, so callers' loops find
// nothing and those that poll simply try again.
QJsonArray PrivateSoundServer::list(const QString &socket, const QString &what) const
{
    QByteArray output;
    if (!runOn(socket, {QStringLiteral("-f"), QStringLiteral("json"), QStringLiteral("list"), what}, &output))
        return {};
    return QJsonDocument::fromJson(output).array();
}

// A recording stream names its source by index only, so the index is looked up in a second
// listing. The result is empty when no such stream exists, or when its source is gone by the
// second call.
QString PrivateSoundServer::sourceRecordedBy(const QString &streamName) const
{
    const QString socket = QStringLiteral("native");
    for (const QJsonValue output : list(socket, QStringLiteral("source-outputs"))) {
        if (output[QLatin1String("properties")][QLatin1String("media.name")].toString() != streamName)
            continue;
        for (const QJsonValue source : list(socket, QStringLiteral("sources")))
            if (source[QLatin1String("index")] == output[QLatin1String("source")])
                return source[QLatin1String("name")].toString();
    }
    return {};
}

// For the sink "speakers" this waits until the stream called "System Audio" records from
// "speakers.monitor". Such a stream must already be running, or the wait runs out.
bool PrivateSoundServer::systemAudioFollows(const QString &sink) const
{
    return waitUntil([&] { return sourceRecordedBy(QStringLiteral("System Audio")) == sink + QStringLiteral(".monitor"); },
                     std::chrono::seconds(5));
}

bool PrivateSoundServer::switchDefaultOutput(const QString &sink) const
{
    return control({QStringLiteral("set-default-sink"), sink}) && systemAudioFollows(sink);
}

// Returns without waiting for the playback. The caller owns the process, and destroying it cuts
// the sound off.
std::unique_ptr<QProcess> PrivateSoundServer::startPlaying(const QString &sink, const QString &path) const
{
    auto player = std::make_unique<QProcess>();
    player->setProcessEnvironment(clientEnvironment());
    player->start(QStringLiteral("paplay"), {QStringLiteral("-d"), sink, QStringLiteral("--latency-msec=20"), path});
    return player;
}

// True only if paplay ends by itself with exit code 0 within 30 seconds; a longer file is cut off
// on return.
bool PrivateSoundServer::play(const QString &sink, const QString &path) const
{
    const std::unique_ptr<QProcess> player = startPlaying(sink, path);
    const bool ended = waitUntil([&] { return player->state() == QProcess::NotRunning; }, std::chrono::seconds(30));
    return ended && player->exitStatus() == QProcess::NormalExit && player->exitCode() == 0;
}

ScopedSoundServer::ScopedSoundServer(const QByteArray &address)
    : m_saved(qgetenv("PULSE_SERVER"))
{
    qputenv("PULSE_SERVER", address);
}

ScopedSoundServer::~ScopedSoundServer()
{
    // qgetenv gives a null array for an unset variable but an empty, non-null one for a variable
    // set to nothing, so both states are restored as they were. Nested scopes must end in reverse
    // order.
    if (m_saved.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", m_saved);
}

} // namespace quendel::test
