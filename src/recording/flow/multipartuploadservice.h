#pragma once

#include "api/models/calendarcapturepayload.h"
#include "core/cancellationtoken.h"
#include "core/serialworker.h"
#include "recording/flow/presignedputsender.h"
#include "recording/flow/presignedupload.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

class APIClient;

/// One recording to hand to the service.
struct RecordingUpload {
    /// The converted recording.
    QString filePath;
    /// The MIME type sent as "content_type".
    QString contentType;
    /// The audio file whose length is reported as "duration"; `filePath` when none.
    std::optional<QString> durationSourcePath;
    /// Calendar fields of the init request; none leaves all three out.
    std::optional<CalendarCapturePayload> calendar;
    /// The workspace to upload into; also turns on the check of the service's echo.
    std::optional<QString> workspaceUUID;
    std::optional<QString> collectionUUID;
    /// Main thread. Before the single PUT with (1, 1), and before each part with (part, count).
    std::function<void(qint64 part, qint64 count)> onPartStarted;
    /// Main thread. The fraction of the whole file sent, never above 1.
    UploadProgressHandler onProgress;
    /// Main thread. Every byte is stored; the completion follows.
    std::function<void()> onFinalizing;
};

/// Hands a converted recording to the service: announces it ("uploads/init"), sends its bytes to
/// the object store's presigned addresses in one PUT or in parts, and confirms what was stored
/// ("uploads/{id}/complete"). Talks to the service only through the API client, to the store only
/// through its own sender. Holds no state between uploads and retries nothing. Main thread.
class MultipartUploadService : public QObject {
    Q_OBJECT
public:
    /// `client` must outlive the service.
    explicit MultipartUploadService(APIClient &client, QObject *parent = nullptr);

    /// The upload id the service gave, none only for a single upload without workspace that the
    /// service answered without one. Throws `MultipartUploadError`, `UploadFileError`, the API
    /// client's errors and the transfer's; the file is never changed.
    QCoro::Task<std::optional<QString>> upload(RecordingUpload request, CancellationToken token = {});

    PresignedPutSender &sender() { return m_sender; }

private:
    QCoro::Task<void> complete(QString uploadID, MultipartUploadCompleteRequest body,
                               std::optional<QString> workspace, CancellationToken token);

    APIClient &m_client;
    PresignedPutSender m_sender;
    SerialWorker m_fileQueue{QStringLiteral("io.tarnelo.quendel.upload")};
};

} // namespace quendel
