#pragma once

#include "recording/conversion/audioconversionprogressupdate.h"
#include "recording/conversion/audioconversionsettings.h"

#include <QCoro/QCoroTask>
#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QUuid>
#include <functional>
#include <optional>

namespace quendel {

class AudioConversionProgressReceiver;

/// The caller's side of the helper service's conversion protocol. It exports the progress object
/// on its bus connection, starts and cancels jobs, and routes each progress message to the progress
/// action of the pending conversion with that job id, on the main thread. Messages from anyone but
/// the helper's current owner, and messages for unknown jobs, are ignored. One client per bus
/// connection, since the progress object has a fixed path.
class AudioConversionServiceClient : public QObject {
    Q_OBJECT
public:
    using ProgressHandler = std::function<void(const AudioConversionProgressUpdate &)>;

    explicit AudioConversionServiceClient(QDBusConnection bus = QDBusConnection::sessionBus(),
                                          QObject *parent = nullptr);
    ~AudioConversionServiceClient() override;

    /// Asks the helper to convert `sourcePath` and waits, without time limit, for its one answer:
    /// the output file's path, or an `AudioConversionServiceError` (or `TransportError` when the
    /// bus fails). Progress reaches `onProgress` while the job is pending.
    QCoro::Task<QString> convert(QUuid jobID, QString sourcePath, AudioConversionSettings settings,
                                 ProgressHandler onProgress = {}, QString format = QStringLiteral("ogg_opus"),
                                 QString ffmpegPath = {});
    /// Asks the helper to cancel `jobID`; returns once the helper acted on it.
    QCoro::Task<void> cancel(QUuid jobID);

private:
    friend class AudioConversionProgressReceiver;

    struct PendingConversion {
        ProgressHandler progressHandler;
        std::optional<double> totalDuration;
        bool didStart = false;
    };

    bool isFromHelper(const QString &sender) const;
    void handleStart(const QUuid &jobID, double totalDuration);
    void handleUpdate(const QUuid &jobID, double progress, double timeSeconds);
    void handleFinish(const QUuid &jobID);
    void handleEnd(const QUuid &jobID);
    static void deliverProgress(const AudioConversionProgressUpdate &update, const ProgressHandler &onProgress);

    QDBusConnection m_bus;
    AudioConversionProgressReceiver *m_receiver;
    QString m_helperOwner;
    QHash<QUuid, PendingConversion> m_pending;
};

} // namespace quendel
