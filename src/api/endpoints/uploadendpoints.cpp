/*
 * Builds the requests around multipart uploads of recordings and bug reports: an address for each
 * part, the completion of a report, and the status and retry of a recording. Both kinds share one
 * builder for part addresses and differ in path prefix and in how the workspace is given. A report
 * is completed last, since that call needs the list of finished parts.
 */
#include "api/endpoints/uploadendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/billingacknowledgement.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/emptyresponse.h"

namespace quendel {

namespace {

// Starts without a workspace; a caller that needs one sets it on the result. `prefix` must end in
// a slash, as the escaped id follows directly: "uploads/" and part 3 give "uploads/", the id,
// "/part-url" and the query item part=3. The part number isn't checked.
APIRequest partURLRequest(const QString &prefix, const QString &id, qint64 partNumber,
                          const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("POST", prefix + pathSegment(id) + QLatin1String("/part-url"),
                                         WorkspaceScope::None, EmptyRequestBody(), cancellation);
    request.queryItems = {{QStringLiteral("part"), QString::number(partNumber)}};
    return request;
}

} // namespace

QCoro::Task<MultipartUploadPartURLResponse> createUploadPartURL(APIClient &client, const QString &uploadID,
                                                                qint64 partNumber,
                                                                const std::optional<QString> &workspaceUUID,
                                                                const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = partURLRequest(QStringLiteral("uploads/"), uploadID, partNumber, cancellation);
    request.workspaceUUID = workspaceUUID;
    return client.request<MultipartUploadPartURLResponse>(std::move(request));
}

QCoro::Task<MultipartUploadPartURLResponse> createReportPartURL(APIClient &client, const QString &reportID,
                                                                qint64 partNumber,
                                                                const std::optional<CancellationToken> &cancellation)
{
    return client.request<MultipartUploadPartURLResponse>(partURLRequest(QStringLiteral("reports/"), reportID, partNumber, cancellation));
}

QCoro::Task<void> completeReportUpload(APIClient &client, QString reportID, QList<MultipartUploadCompletedPart> parts,
                                       const std::optional<CancellationToken> &cancellation)
{
    MultipartUploadCompleteRequest body;
    // The parts are neither sorted nor checked for being empty, so the caller must pass them
    // complete and in order.
    body.parts = std::move(parts);
    co_await client.request<EmptyResponse>(endpointRequest(
        "POST", QStringLiteral("reports/") + pathSegment(reportID) + QLatin1String("/complete"), WorkspaceScope::None, body, cancellation));
}

QCoro::Task<UploadStatusResponse> fetchUploadStatus(APIClient &client, const QString &uploadID,
                                                    const std::optional<QString> &workspaceUUID,
                                                    const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", QStringLiteral("uploads/") + pathSegment(uploadID) + QLatin1String("/status"),
                                         WorkspaceScope::None, cancellation);
    // Tests only whether a value is present, so an empty string still sends the item.
    if (workspaceUUID)
        request.queryItems = {{QStringLiteral("workspace_uuid"), *workspaceUUID}};
    return client.request<UploadStatusResponse>(std::move(request));
}

QCoro::Task<BillingAcknowledgement> retryUpload(APIClient &client, QString uploadID,
                                               const std::optional<CancellationToken> &cancellation)
{
    // Unlike the other calls here, this one goes out under the selected team workspace, so that
    // selection should match the upload's workspace.
    return client.request<BillingAcknowledgement>(
        endpointRequest("POST", QStringLiteral("uploads/") + pathSegment(uploadID) + QLatin1String("/retry"),
                        WorkspaceScope::TeamHeader, EmptyRequestBody(), cancellation));
}

} // namespace quendel
