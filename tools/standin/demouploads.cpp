#include "standin/demouploads.h"

#include <QFileInfo>
#include <QMutexLocker>

namespace quendel::standin {

using json = nlohmann::json;

DemoUploads::DemoUploads(std::function<void(const json &row)> addTranscript, std::chrono::milliseconds processing,
                         qint64 partSize, DemoLibrary::Now now)
    : m_addTranscript(std::move(addTranscript))
    , m_processing(processing)
    , m_partSize(partSize)
    , m_now(std::move(now))
{
}

Reply DemoUploads::initReply(const RecordedRequest &request, const char *kind)
{
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("file_size") || !body["file_size"].is_number_integer()
        || body["file_size"].get<qint64>() < 1)
        return Reply::json(422, {{"message", "file_size is required."}});
    const qint64 size = body["file_size"].get<qint64>();
    QString id;
    {
        QMutexLocker locker(&m_mutex);
        id = QStringLiteral("demo-%1-%2").arg(QLatin1String(kind), QString::number(++m_counter));
        m_uploads.insert(id, Upload{QString::fromStdString(body.value("filename", std::string())), std::nullopt, {}});
    }
    json reply = {{"upload_id", id.toStdString()}, {"expires_in", 3600}};
    if (body.contains("workspace_uuid") && body["workspace_uuid"].is_string())
        reply["workspaceUUID"] = body["workspace_uuid"];
    if (size <= m_partSize) {
        reply["upload_type"] = "single";
        reply["method"] = "PUT";
        reply["url"] = ("http://" + request.header("Host") + "/upload-storage/" + id.toUtf8() + "/1").toStdString();
    } else {
        reply["upload_type"] = "multipart";
        reply["part_size"] = m_partSize;
    }
    return Reply::json(200, reply);
}

Reply DemoUploads::completeReply(const RecordedRequest &request)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    json row;
    {
        QMutexLocker locker(&m_mutex);
        const auto upload = m_uploads.find(id);
        if (upload == m_uploads.end())
            return Reply::json(404, {{"message", "Upload not found."}});
        if (upload->completedAt)
            return Reply::json(200, json::object());
        const QDateTime now = m_now();
        upload->completedAt = now;
        upload->transcriptUUID = "demo-recording-" + std::to_string(m_counter) + "-" + id.toStdString();
        const qint64 readyAt = now.addMSecs(m_processing.count()).toSecsSinceEpoch();
        const QString title = QFileInfo(upload->filename).completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' '));
        row = {{"id", 100000 + m_counter},
               {"uuid", upload->transcriptUUID},
               {"file_id", "demo-audio-" + id.toStdString()},
               {"source", "desktop"},
               {"headline", title.isEmpty() ? std::string("New recording") : title.toStdString()},
               {"created_at", now.toSecsSinceEpoch()},
               {"starred", false},
               {"collections", json::array()},
               // The transcript joins the library when its processing completes.
               {"available_after", readyAt}};
    }
    if (m_addTranscript)
        m_addTranscript(row);
    return Reply::json(200, json::object());
}

Reply DemoUploads::statusReply(const RecordedRequest &request) const
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker locker(&m_mutex);
    const auto upload = m_uploads.constFind(id);
    if (upload == m_uploads.constEnd())
        return Reply::json(404, {{"message", "Upload not found."}});
    if (!upload->completedAt || m_now() < upload->completedAt->addMSecs(m_processing.count()))
        return Reply::json(200, {{"processing_status", "processing"}});
    return Reply::json(200, {{"processing_status", "completed"},
                             {"transcript_uuid", upload->transcriptUUID},
                             {"recording_preserved", true}});
}

void installUploadRoutes(StandinServer &server, std::shared_ptr<DemoUploads> uploads, const HandlerWrap &wrap)
{
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    serve("POST", "/v1/uploads/init", [uploads](const RecordedRequest &r) { return uploads->initReply(r, "upload"); });
    serve("POST", "/v1/uploads/{id}/complete", [uploads](const RecordedRequest &r) { return uploads->completeReply(r); });
    serve("GET", "/v1/uploads/{id}/status", [uploads](const RecordedRequest &r) { return uploads->statusReply(r); });
    serve("POST", "/v1/reports/init", [uploads](const RecordedRequest &r) { return uploads->initReply(r, "report"); });
    serve("POST", "/v1/reports/{id}/complete", [](const RecordedRequest &) { return Reply::json(200, json::object()); });
    // Part addresses point back at this server, whose storage route takes any part and answers an ETag.
    const auto partAddress = [](const RecordedRequest &request) {
        const QByteArray address = "http://" + request.header("Host") + "/upload-storage/"
            + request.pathParams.value(QStringLiteral("id")).toUtf8().toPercentEncoding() + "/"
            + request.queryValue(QStringLiteral("part")).toUtf8().toPercentEncoding();
        return Reply::json(200, {{"url", address.toStdString()}});
    };
    serve("POST", "/v1/uploads/{id}/part-url", partAddress);
    serve("POST", "/v1/reports/{id}/part-url", partAddress);
    server.on("PUT", "/upload-storage/{id}/{part}", [](const RecordedRequest &request) {
        return Reply::text(200, {}).withHeader("ETag", '"' + QByteArray::number(qHash(request.body), 16) + '"');
    });
}

} // namespace quendel::standin
