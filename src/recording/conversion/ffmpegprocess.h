#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>

namespace quendel {

/// How one ffmpeg run ended.
struct FfmpegExit {
    /// False when the program could not be started; `launchError` then says why.
    bool launched = true;
    QString launchError;
    /// The exit status, or the number of the signal that ended the process.
    int status = 0;
    /// True when a signal ended the process (killed from outside, or crashed) instead of an exit.
    bool signalled = false;
};

/// One ffmpeg child process: standard output discarded, standard input empty, standard error
/// handed on in chunks. Everything is reported from the event loop, never from inside a call.
/// `terminate` sends SIGTERM and, when the process still runs 2 s later, SIGKILL.
class FfmpegProcess : public QObject {
    Q_OBJECT
public:
    explicit FfmpegProcess(QObject *parent = nullptr);
    ~FfmpegProcess() override;

    void start(const QString &program, const QStringList &arguments);
    void terminate();
    /// True from the start until the process has ended, also while it is still starting.
    bool isRunning() const;

Q_SIGNALS:
    void started();
    void standardErrorReceived(const QByteArray &bytes);
    /// Emitted right before the forced kill of a process that ignored SIGTERM.
    void forceKilling();
    /// The last signal of a run; standard error has been handed on in full before it.
    void ended(const quendel::FfmpegExit &exit);

private:
    void readStandardError();
    void handleFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void handleError(QProcess::ProcessError error);
    void forceKill();

    QProcess m_process;
    QTimer m_killTimer;
    bool m_ended = false;
};

} // namespace quendel

Q_DECLARE_METATYPE(quendel::FfmpegExit)
