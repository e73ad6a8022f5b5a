/*
 * Offers two ways to export a transcript, as thin calls that build a request and return the
 * client's task. In the first, a setup session is created, then launched and fetched by the id its
 * state carries. In the second, a direct export returns a job id that fetchExportJob looks up; a
 * setup state can carry a job id as well. Nothing is kept between calls, so the caller holds the
 * ids.
 */
#include "api/endpoints/exportendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"

namespace quendel {

namespace {

// Shared by launch and fetch so that both address the same session: id s1 gives
// export/setup-sessions/s1. Launch appends its suffix after pathSegment has run, which keeps that
// slash a separator.
QString setupSessionPath(const QString &sessionID)
{
    return QStringLiteral("export/setup-sessions/") + pathSegment(sessionID);
}

} // namespace

QCoro::Task<ExportSetupState> createExportSetupSession(APIClient &client, const ExportSubmission &submission,
                                                       const std::optional<CancellationToken> &cancellation)
{
    return client.request<ExportSetupState>(
        endpointRequest("POST", QStringLiteral("export/setup-sessions"), WorkspaceScope::TeamHeader, submission, cancellation));
}

QCoro::Task<ExportSetupState> launchExportSetupSession(APIClient &client, const QString &sessionID,
                                                       const std::optional<CancellationToken> &cancellation)
{
    // EmptyRequestBody selects the overload that calls setJSONBody; without it no JSON body would
    // be set on this POST.
    return client.request<ExportSetupState>(endpointRequest("POST", setupSessionPath(sessionID) + QLatin1String("/launch"),
                                                            WorkspaceScope::TeamHeader, EmptyRequestBody(), cancellation));
}

QCoro::Task<ExportSetupState> fetchExportSetupSession(APIClient &client, const QString &sessionID,
                                                      const std::optional<CancellationToken> &cancellation)
{
    return client.request<ExportSetupState>(
        endpointRequest("GET", setupSessionPath(sessionID), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<ExportCreated> createTranscriptExport(APIClient &client, const ExportSubmission &submission,
                                                  const std::optional<CancellationToken> &cancellation)
{
    // The path already names the transcript, so from() narrows the submission to the fields the
    // body needs.
    return client.request<ExportCreated>(
        endpointRequest("POST", QStringLiteral("transcript/") + pathSegment(submission.transcriptUuid) + QLatin1String("/export"),
                        WorkspaceScope::TeamHeader, ExportFileSubmission::from(submission), cancellation));
}

QCoro::Task<ExportResult> fetchExportJob(APIClient &client, const QString &jobID,
                                         const std::optional<CancellationToken> &cancellation)
{
    return client.request<ExportResult>(
        endpointRequest("GET", QStringLiteral("job/") + pathSegment(jobID), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<ExportConnections> fetchExportConnections(APIClient &client,
                                                      const std::optional<CancellationToken> &cancellation)
{
    return client.request<ExportConnections>(
        endpointRequest("GET", QStringLiteral("export/connections"), WorkspaceScope::TeamHeader, cancellation));
}

} // namespace quendel
