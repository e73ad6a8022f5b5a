#pragma once

#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The upload protocol of recordings and bug reports as the demo plays it: "uploads/init" and
/// "reports/init" answer a single upload address on this server for files up to `partSize`
/// bytes and a multipart upload above it; a completed recording upload is processed for
/// `processing` and then completes with a transcript, which joins the library at that moment.
/// Thread-safe.
class DemoUploads {
public:
    static constexpr qint64 defaultPartSize = 5 * 1024 * 1024;

    /// `addTranscript` receives the transcript row of each completed recording upload (none:
    /// the transcript is only named by the upload's status).
    DemoUploads(std::function<void(const nlohmann::json &row)> addTranscript = {},
                std::chrono::milliseconds processing = std::chrono::seconds(6), qint64 partSize = defaultPartSize,
                DemoLibrary::Now now = [] { return QDateTime::currentDateTimeUtc(); });

    Reply initReply(const RecordedRequest &request, const char *kind);
    Reply completeReply(const RecordedRequest &request);
    Reply statusReply(const RecordedRequest &request) const;

private:
    struct Upload {
        QString filename;
        std::optional<QDateTime> completedAt;
        std::string transcriptUUID;
    };

    std::function<void(const nlohmann::json &row)> m_addTranscript;
    std::chrono::milliseconds m_processing;
    qint64 m_partSize;
    DemoLibrary::Now m_now;
    mutable QMutex m_mutex;
    QHash<QString, Upload> m_uploads;
    int m_counter = 0;
};

/// Serves `uploads` on `server`: init, part addresses, completion and status of recordings, the
/// same of reports but the status, each passed through `wrap` when given; and the object store
/// the addresses point at ("/upload-storage/", open to anyone who has an address).
void installUploadRoutes(StandinServer &server, std::shared_ptr<DemoUploads> uploads, const HandlerWrap &wrap = {});

} // namespace quendel::standin
