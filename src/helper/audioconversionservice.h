#pragma once

#include "recording/conversion/audioconversionserviceerror.h"
#include "recording/conversion/ffmpegprocess.h"
#include "recording/conversion/ffmpegprogressparser.h"
#include "recording/conversion/partialoutputfile.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QUuid>
#include <QVariantMap>
#include <map>
#include <memory>
#include <optional>

namespace quendel {

/// The conversion jobs of one caller on the bus: each start request becomes one ffmpeg process,
/// its standard error is followed for progress and error text, and the request is answered exactly
/// once, when the process has ended (or at once when the request is refused). Progress goes to the
/// caller's progress object. Lives on the main thread; nothing is shared with other callers.
class AudioConversionService : public QObject {
    Q_OBJECT
public:
    /// `allowFfmpegOverride` lets a request name the ffmpeg to run; only tests start the helper so.
    AudioConversionService(QDBusConnection bus, QString caller, bool allowFfmpegOverride, QObject *parent = nullptr);
    ~AudioConversionService() override;

    /// Handles a start request whose reply was delayed; `request` is the message to answer.
    void start(const QDBusMessage &request, const QUuid &jobID, const QString &sourcePath, const QString &format,
               const QVariantMap &settings, const QString &ffmpegPath);
    void cancelJob(const QUuid &jobID);
    void cancelAll();
    bool hasJobs() const { return !m_jobs.empty(); }

    /// ffmpeg of a request: the override when allowed, "ffmpeg" beside the helper, then the PATH
    /// folders and the well-known folders.
    QString locateFfmpeg(const QString &ffmpegPath) const;
    static QString outputPath(const QString &sourcePath);

Q_SIGNALS:
    /// The last job has ended.
    void becameIdle();

private:
    struct ActiveJob {
        QUuid jobID;
        FfmpegProcess *process = nullptr;
        std::unique_ptr<PartialOutputFile> output;
        QDBusMessage request;
        FfmpegProgressParser parser;
        bool isCancelled = false;
        bool didReply = false;
    };

    void handleStandardError(const QUuid &jobID, const QByteArray &bytes);
    void handleEnd(const QUuid &jobID, const FfmpegExit &exit);
    void handleTermination(ActiveJob &job, const FfmpegExit &exit);
    void finishJob(const QUuid &jobID);

    void sendProgress(const QString &method, const QVariantList &arguments);
    void reply(const QDBusMessage &request, const QString &outputPath);
    void replyError(const QDBusMessage &request, const AudioConversionServiceError &error);

    QDBusConnection m_bus;
    QString m_caller;
    bool m_allowFfmpegOverride;
    std::map<QUuid, std::unique_ptr<ActiveJob>> m_jobs;
};

} // namespace quendel
