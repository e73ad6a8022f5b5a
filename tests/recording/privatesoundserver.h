#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

namespace quendel::test {

/// A PulseAudio server of one test's own, for what the shared test server must not go through:
/// being killed, restarted, stopped, or having its defaults changed. It has the null sinks
/// "speakers" (stereo, the default output) and "micsink" (mono), each kept busy by a low-latency
/// stream; micsink's monitor is the default input, or, made without a microphone, the default
/// output's monitor is, as PulseAudio has it then. Everything it started is stopped by its id when
/// it goes.
class PrivateSoundServer {
public:
    enum class Input { Microphone, OutputMonitorOnly };

    explicit PrivateSoundServer(Input input = Input::Microphone);
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    /// Has the server load `module` (with its arguments) whenever it starts, restarts included: a
    /// source that is there again when the server comes back. Call before `start`.
    void loadAtStart(const QString &module) { m_modules.append(module); }
    /// Starts the server and waits until it answers and its sinks run with low latency; false
    /// when it did not come up.
    bool start();
    enum class Wait { UntilSettled, UntilInPlace };
    /// Starts a new server in place of one that was killed. It comes up apart and takes over the
    /// address once it is set up, so clients that reconnect find it as a real sound server would
    /// be. Unless told otherwise, waits until its sinks deliver promptly (a fresh null sink reports
    /// its latency wrongly for a while).
    bool restart(Wait wait = Wait::UntilSettled);
    /// When the last `restart` put the new server in place (host clock), so that clients could reach it.
    std::uint64_t returnedAt() const { return m_returnedAt; }
    /// Ends the server at once (SIGKILL), as a crash would.
    void kill();
    /// Freezes (SIGSTOP) and thaws (SIGCONT) the server.
    void suspend();
    void resume();

    /// What `PULSE_SERVER` must say to reach this server.
    QByteArray address() const;
    /// The environment for a sound program talking to this server.
    QProcessEnvironment clientEnvironment() const;
    /// Adds a null sink at 48 kHz with `channels` channels, kept busy like the others.
    bool addSink(const QString &name, int channels);
    /// Removes one of its sinks, as when a device is unplugged.
    bool removeSink(const QString &name);
    /// Runs `pactl` against this server; true when it succeeded.
    bool control(const QStringList &arguments) const;
    /// The source the record stream named `streamName` records from now; empty when there is none.
    QString sourceRecordedBy(const QString &streamName) const;
    /// Waits until the stream named "System Audio" records the monitor of `sink`.
    bool systemAudioFollows(const QString &sink) const;
    /// Makes `sink` the default output and waits until the system audio follows it there.
    bool switchDefaultOutput(const QString &sink) const;
    /// Starts playing a file into one of its sinks; the caller waits for the process.
    std::unique_ptr<QProcess> startPlaying(const QString &sink, const QString &path) const;
    /// Plays a file into one of its sinks to the end, running the event loop meanwhile.
    bool play(const QString &sink, const QString &path) const;

private:
    bool startOn(const QString &socket);
    bool settle();
    QProcessEnvironment environmentFor(const QString &socket) const;
    bool runOn(const QString &socket, const QStringList &arguments, QByteArray *output = nullptr) const;
    /// What `pactl list` says of `what` ("sinks", "sink-inputs", …); empty when it failed.
    QJsonArray list(const QString &socket, const QString &what) const;
    QByteArray addressOf(const QString &socket) const;
    void startKeepAlive(const QString &sink, int channels, const QString &socket);
    void stopProcesses();

    Input m_input;
    QStringList m_modules;
    std::uint64_t m_returnedAt = 0;
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_server;
    std::vector<std::unique_ptr<QProcess>> m_keepAlive;
};

/// Points the sound clients of this process at another server while it lives.
class ScopedSoundServer {
public:
    explicit ScopedSoundServer(const QByteArray &address);
    ~ScopedSoundServer();
    ScopedSoundServer(const ScopedSoundServer &) = delete;
    ScopedSoundServer &operator=(const ScopedSoundServer &) = delete;

private:
    QByteArray m_saved;
};

} // namespace quendel::test
