/*
 * Carries one recording through measuring, the init call, the transfer and the completion call.
 * File work goes to m_fileQueue, API calls go through m_client and the bytes through m_sender. The
 * init reply decides between one PUT and a transfer in parts, and its ids feed the later calls.
 * Each step needs the result of the one before it, and a failure leaves the coroutine as an
 * exception, so nothing after it runs.
 */
#include "recording/flow/multipartuploadservice.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"
#include "api/endpoints/uploadendpoints.h"
#include "api/models/emptyresponse.h"
#include "api/models/multipartuploadinitrequest.h"
#include "core/applog.h"
#include "core/error.h"
#include "recording/flow/uploadfile.h"

#include <QFileInfo>
#include <QCoro/QCoroFuture>

namespace quendel {

namespace {

const QString category = QStringLiteral("upload");

void info(const QString &message)
{
    log(message, AppLogLevel::Info, category);
}

} // namespace

MultipartUploadService::MultipartUploadService(APIClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_sender(this)
{
}

QCoro::Task<std::optional<QString>> MultipartUploadService::upload(RecordingUpload request, CancellationToken token)
{
    // The service may be destroyed while the coroutine is suspended. The QPointer lives in the
    // coroutine frame and turns null then, which lets guard() throw before a member is touched.
    const QPointer<MultipartUploadService> self(this);
    // Call this after an await and before using members or callbacks again. It tests the service
    // first, then the token.
    const auto guard = [&] {
        if (!self)
            throw CancellationError();
        token.throwIfCancelled();
    };
    const QString fileName = QFileInfo(request.filePath).fileName();
    const QString durationSource = request.durationSourcePath.value_or(request.filePath);
    const QString filePath = request.filePath;
    // The lambda captures copies of the two paths and not the service, so the job does not depend
    // on the service or the request while it runs.
    const QFuture<std::pair<qint64, qint64>> measuring = m_fileQueue.submit([filePath, durationSource] {
        const qint64 size = uploadFileSize(filePath, UploadSubject::Recording);
        return std::make_pair(size, uploadAudioDuration(durationSource));
    });
    const auto [size, duration] = co_await measuring;
    guard();
    info(QLatin1String("Starting multipart upload for ") + fileName + QLatin1String(" (") + QString::number(size)
         + QLatin1String(" bytes)."));

    MultipartUploadInitRequest init;
    init.applyCalendarCapture(request.calendar);
    init.filename = fileName;
    init.contentType = request.contentType;
    init.fileSize = size;
    init.duration = duration;
    init.workspaceUUID = request.workspaceUUID;
    init.collectionUUID = request.collectionUUID;
    // The call is built with no workspace scope, and the requested workspace, if there is one, is
    // then set on it explicitly.
    APIRequest initCall = endpointRequest("POST", QStringLiteral("uploads/init"), WorkspaceScope::None, init);
    initCall.workspaceUUID = request.workspaceUUID;
    initCall.cancellation = token;
    auto initTask = m_client.request<MultipartUploadInitResponse>(std::move(initCall));
    const MultipartUploadInitResponse reply = co_await std::move(initTask);
    guard();

    std::optional<QString> workspace;
    // The reply must name the requested workspace before any byte is sent. Case is ignored, so
    // "AB-1" matches "ab-1", but a missing echo fails like a wrong one. Without a requested
    // workspace the echo is not looked at and the later calls carry none.
    if (request.workspaceUUID) {
        if (!reply.workspaceUUID || reply.workspaceUUID->compare(*request.workspaceUUID, Qt::CaseInsensitive) != 0) {
            log(QLatin1String("Upload workspace validation failed. requested=") + *request.workspaceUUID
                    + QLatin1String(" returned=") + reply.workspaceUUID.value_or(QStringLiteral("none")) + QLatin1Char('.'),
                AppLogLevel::Error, category);
            throw MultipartUploadError(MultipartUploadError::invalidResponse);
        }
        // The later calls use the service's own spelling of the id.
        workspace = reply.workspaceUUID;
    }
    // Unlike the workspace, the collection is not compared: the reply's value wins, and the
    // requested one fills in when the reply has none.
    const std::optional<QString> collection = reply.collectionUUID ? reply.collectionUUID : request.collectionUUID;
    const UploadWording wording = UploadWording::recording();

    if (chooseUploadPath(reply) == UploadPath::Single) {
        if (!reply.url)
            throw MultipartUploadError(MultipartUploadError::missingUploadURL);
        const QByteArray method = reply.method ? reply.method->toUpper().toUtf8() : QByteArrayLiteral("PUT");
        const QString host = reply.url->host();
        info(QLatin1String("Upload initialized as single. method=") + QString::fromUtf8(method) + QLatin1String(" host=")
             + (host.isEmpty() ? QStringLiteral("-") : host) + QLatin1Char('.'));
        if (request.onPartStarted)
            request.onPartStarted(1, 1);
        auto put = sendSingleUpload(m_sender, *reply.url, method, request.filePath, size, wording, request.onProgress,
                                    token);
        const std::optional<QString> etag = co_await std::move(put);
        guard();
        // Reached only after a 2xx answer, because sendSingleUpload throws for any other status.
        if (request.onFinalizing)
            request.onFinalizing();
        // The completion address contains the upload id, so without one there is nothing to
        // confirm. With a requested workspace that is an error, although the bytes have already
        // been sent; without one the upload counts as done and returns no id.
        if (!reply.uploadId) {
            if (request.workspaceUUID)
                throw MultipartUploadError(MultipartUploadError::missingUploadId);
            log(QStringLiteral("Legacy Personal Workspace single-part response omitted upload_id; preserving "
                               "direct-upload behavior."),
                AppLogLevel::Warning, category);
            info(QLatin1String("Single-part upload completed for ") + fileName + QLatin1Char('.'));
            co_return std::nullopt;
        }
        MultipartUploadCompleteRequest body;
        body.uploadType = QStringLiteral("single");
        // The ETag is optional here, whereas sendUploadParts fails on a part without one.
        if (etag)
            body.etag = unquotedETag(*etag);
        body.fileSize = size;
        body.duration = duration;
        body.workspaceUUID = workspace;
        body.collectionUUID = collection;
        auto completion = complete(*reply.uploadId, std::move(body), workspace, token);
        co_await std::move(completion);
        info(QLatin1String("Single-part upload completed for ") + fileName + QLatin1Char('.'));
        co_return reply.uploadId;
    }

    if (!reply.partSize)
        throw MultipartUploadError(MultipartUploadError::invalidResponse);
    // This check has to come before the part count below, which divides by the part size.
    if (*reply.partSize < 1)
        throw MultipartUploadError(MultipartUploadError::invalidPartSize, *reply.partSize);
    if (!reply.uploadId)
        throw MultipartUploadError(MultipartUploadError::missingUploadId);
    const QString uploadID = *reply.uploadId;
    const qint64 partSize = *reply.partSize;
    // The count is rounded up: 10 bytes in parts of 4 give (10 + 3) / 4 = 3.
    info(QLatin1String("Upload initialized. upload_id=") + uploadID + QLatin1String(" part_size=")
         + QString::number(partSize) + QLatin1String(" total_parts=") + QString::number((size + partSize - 1) / partSize)
         + QLatin1Char('.'));

    // The closure below holds this pointer instead of the service, and the client must outlive the
    // service anyway.
    APIClient *client = &m_client;
    UploadPartsPlan plan;
    plan.filePath = request.filePath;
    plan.fileSize = size;
    plan.partSize = partSize;
    // Called once per part, just before that part is sent, so addresses are not requested ahead of
    // time.
    plan.partURL = [client, uploadID, workspace](qint64 part) {
        return createUploadPartURL(*client, uploadID, part, workspace);
    };
    plan.onPartStarted = request.onPartStarted;
    plan.onProgress = request.onProgress;
    auto sending = sendUploadParts(m_sender, m_fileQueue, std::move(plan), wording, token);
    QList<MultipartUploadCompletedPart> parts = co_await std::move(sending);
    guard();

    // The size must be logged before the list is moved into the body below.
    info(QLatin1String("Completing multipart upload with ") + QString::number(parts.size()) + QLatin1String(" parts."));
    if (request.onFinalizing)
        request.onFinalizing();
    MultipartUploadCompleteRequest body;
    body.uploadType = QStringLiteral("multipart");
    body.parts = std::move(parts);
    body.fileSize = size;
    body.duration = duration;
    body.workspaceUUID = workspace;
    body.collectionUUID = collection;
    // No guard() follows this call. Only locals are used from here on, and a token cancelled after
    // the service has confirmed no longer turns the upload into a failure.
    auto completion = complete(uploadID, std::move(body), workspace, token);
    co_await std::move(completion);
    info(QLatin1String("Multipart upload completed for ") + fileName + QLatin1Char('.'));
    co_return uploadID;
}

// The parameters are taken by value so that they live in the coroutine frame while the request is
// under way.
QCoro::Task<void> MultipartUploadService::complete(QString uploadID, MultipartUploadCompleteRequest body,
                                                   std::optional<QString> workspace, CancellationToken token)
{
    APIRequest call = endpointRequest("POST", QStringLiteral("uploads/") + pathSegment(uploadID) + QLatin1String("/complete"),
                                      WorkspaceScope::None, body);
    call.workspaceUUID = std::move(workspace);
    call.cancellation = std::move(token);
    co_await m_client.request<EmptyResponse>(std::move(call));
}

} // namespace quendel
