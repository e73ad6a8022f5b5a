#pragma once

#include "api/endpoints/exportrecords.h"
#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

// The export operations; all speak for the selected team workspace.

QCoro::Task<ExportSetupState> createExportSetupSession(APIClient &client, const ExportSubmission &submission,
                                                       const std::optional<CancellationToken> &cancellation = std::nullopt);
/// Posts {}; the reply is the session's new state.
QCoro::Task<ExportSetupState> launchExportSetupSession(APIClient &client, const QString &sessionID,
                                                       const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<ExportSetupState> fetchExportSetupSession(APIClient &client, const QString &sessionID,
                                                      const std::optional<CancellationToken> &cancellation = std::nullopt);
/// POST transcript/<transcriptUuid>/export with the submission's destination, content type,
/// language and request id.
QCoro::Task<ExportCreated> createTranscriptExport(APIClient &client, const ExportSubmission &submission,
                                                  const std::optional<CancellationToken> &cancellation = std::nullopt);
/// GET job/<id>; a job the service reports as failed comes back as a record, whatever the status.
QCoro::Task<ExportResult> fetchExportJob(APIClient &client, const QString &jobID,
                                         const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<ExportConnections> fetchExportConnections(APIClient &client,
                                                      const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
