#pragma once

#include "core/cancellationtoken.h"
#include "core/serialworker.h"
#include "recording/flow/presignedputsender.h"

#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

namespace quendel {

class APIClient;

/// Hands a bug-report file to the service: announces it ("reports/init", never naming a
/// workspace), stores its bytes on the object store in one PUT or in parts, and confirms the parts
/// ("reports/{id}/complete"). The same protocol as a recording upload, without duration, workspace
/// or progress. Never touches the file. Main thread.
class ReportUploadService : public QObject {
    Q_OBJECT
public:
    /// `client` must outlive the service.
    explicit ReportUploadService(APIClient &client, QObject *parent = nullptr);

    /// Returns once the report is stored (and, in parts, confirmed). Throws `MultipartUploadError`
    /// (worded for a report), `UploadFileError`, the API client's errors and the transfer's.
    /// `onPartStarted` (may be empty) runs before each part with (part, count).
    QCoro::Task<void> upload(QString filePath, QString contentType,
                             std::function<void(qint64 part, qint64 count)> onPartStarted = {},
                             CancellationToken token = {});

    PresignedPutSender &sender() { return m_sender; }

private:
    APIClient &m_client;
    PresignedPutSender m_sender;
    SerialWorker m_fileQueue{QStringLiteral("io.tarnelo.quendel.report-upload")};
};

} // namespace quendel
