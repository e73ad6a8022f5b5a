#include "account/reportuploadservice.h"

#include "api/apiclient.h"
#include "api/endpoints/endpointrequest.h"
#include "api/endpoints/uploadendpoints.h"
#include "api/models/multipartuploadinitresponse.h"
#include "api/models/reportuploadinitrequest.h"
#include "core/applog.h"
#include "core/error.h"
#include "recording/flow/presignedupload.h"
#include "recording/flow/uploadfile.h"

#include <QFileInfo>
#include <QPointer>
#include <QCoro/QCoroFuture>

namespace quendel {

namespace {

void info(const QString &message)
{
    log(message, AppLogLevel::Info, UploadWording::report().category);
}

} // namespace

ReportUploadService::ReportUploadService(APIClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_sender(this)
{
}

QCoro::Task<void> ReportUploadService::upload(QString filePath, QString contentType,
                                              std::function<void(qint64 part, qint64 count)> onPartStarted,
                                              CancellationToken token)
{
    const QPointer<ReportUploadService> self(this);
    const auto guard = [&] {
        if (!self)
            throw CancellationError();
        token.throwIfCancelled();
    };
    const QString fileName = QFileInfo(filePath).fileName();
    const QFuture<qint64> measuring =
        m_fileQueue.submit([filePath] { return uploadFileSize(filePath, UploadSubject::Report); });
    const qint64 size = co_await measuring;
    guard();
    info(QLatin1String("Starting report upload for ") + fileName + QLatin1String(" (") + QString::number(size)
         + QLatin1String(" bytes)."));

    ReportUploadInitRequest init;
    init.filename = fileName;
    init.contentType = contentType;
    init.fileSize = size;
    init.duration = 0;
    // No workspace: a bug report belongs to the account, whatever is selected.
    auto initTask = m_client.request<MultipartUploadInitResponse>(
        endpointRequest("POST", QStringLiteral("reports/init"), WorkspaceScope::None, init, token));
    const MultipartUploadInitResponse reply = co_await std::move(initTask);
    guard();
    const UploadWording wording = UploadWording::report();

    if (chooseUploadPath(reply) == UploadPath::Single) {
        if (!reply.url)
            throw MultipartUploadError(MultipartUploadError::missingUploadURL, 0, UploadSubject::Report);
        const QByteArray method = reply.method ? reply.method->toUpper().toUtf8() : QByteArrayLiteral("PUT");
        const QString host = reply.url->host();
        info(QLatin1String("Report upload initialized as single. method=") + QString::fromUtf8(method)
             + QLatin1String(" host=") + (host.isEmpty() ? QStringLiteral("-") : host) + QLatin1Char('.'));
        auto put = sendSingleUpload(m_sender, *reply.url, method, filePath, size, wording, {}, token);
        co_await std::move(put);
        guard();
        info(QLatin1String("Single-part report upload completed for ") + fileName + QLatin1Char('.'));
        co_return;
    }

    if (!reply.partSize)
        throw MultipartUploadError(MultipartUploadError::invalidResponse, 0, UploadSubject::Report);
    if (*reply.partSize < 1)
        throw MultipartUploadError(MultipartUploadError::invalidPartSize, *reply.partSize, UploadSubject::Report);
    if (!reply.uploadId)
        throw MultipartUploadError(MultipartUploadError::missingUploadId, 0, UploadSubject::Report);
    const QString reportID = *reply.uploadId;
    const qint64 partSize = *reply.partSize;
    info(QLatin1String("Report upload initialized. upload_id=") + reportID + QLatin1String(" part_size=")
         + QString::number(partSize) + QLatin1String(" total_parts=") + QString::number((size + partSize - 1) / partSize)
         + QLatin1Char('.'));

    APIClient *client = &m_client;
    UploadPartsPlan plan;
    plan.filePath = filePath;
    plan.fileSize = size;
    plan.partSize = partSize;
    plan.partURL = [client, reportID](qint64 part) { return createReportPartURL(*client, reportID, part); };
    plan.onPartStarted = std::move(onPartStarted);
    auto sending = sendUploadParts(m_sender, m_fileQueue, std::move(plan), wording, token);
    QList<MultipartUploadCompletedPart> parts = co_await std::move(sending);
    guard();

    info(QLatin1String("Completing report upload with ") + QString::number(parts.size()) + QLatin1String(" parts."));
    co_await completeReportUpload(m_client, reportID, std::move(parts), token);
    guard();
    info(QLatin1String("Report upload completed for ") + fileName + QLatin1Char('.'));
}

} // namespace quendel
