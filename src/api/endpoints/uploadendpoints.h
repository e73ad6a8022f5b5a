#pragma once

#include "api/endpoints/billingacknowledgement.h"
#include "api/endpoints/uploadstatusresponse.h"
#include "api/models/multipartuploadcompleterequest.h"
#include "api/models/multipartuploadparturlresponse.h"
#include "core/cancellationtoken.h"

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// The address for one part of a recording upload; the workspace is the one the upload belongs
/// to (no header without one, whatever is selected).
QCoro::Task<MultipartUploadPartURLResponse> createUploadPartURL(APIClient &client, const QString &uploadID,
                                                                qint64 partNumber,
                                                                const std::optional<QString> &workspaceUUID,
                                                                const std::optional<CancellationToken> &cancellation = std::nullopt);
/// The address for one part of a bug-report upload; never workspace-scoped.
QCoro::Task<MultipartUploadPartURLResponse> createReportPartURL(APIClient &client, const QString &reportID,
                                                                qint64 partNumber,
                                                                const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Completes a bug-report upload with its parts, in the order given.
QCoro::Task<void> completeReportUpload(APIClient &client, QString reportID, QList<MultipartUploadCompletedPart> parts,
                                       const std::optional<CancellationToken> &cancellation = std::nullopt);
/// The processing status of an upload; the workspace travels only as the query item
/// workspace_uuid (also when empty), never as a header.
QCoro::Task<UploadStatusResponse> fetchUploadStatus(APIClient &client, const QString &uploadID,
                                                    const std::optional<QString> &workspaceUUID,
                                                    const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Queues a saved recording for transcription again; the service acknowledges with a "result".
QCoro::Task<BillingAcknowledgement> retryUpload(APIClient &client, QString uploadID,
                              const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
