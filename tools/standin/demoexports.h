#pragma once

#include "standin/demojobs.h"
#include "standin/demolibrary.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

namespace quendel::standin {

/// Transcript export as the demo runs it. A direct export (Word, PDF, Markdown, e-mail) is a job
/// that completes after a few polls with a download of the requested section: a Markdown text of
/// the transcript's content, or a small fixed Word or PDF file; e-mail completes with
/// "delivery":"email". A browser export opens a setup session whose page (served here) names a
/// job once confirmed and then redirects to "quendel-export://complete"; its job completes with a
/// document page. The same request id gives the same job or session again. Google Docs is
/// connected, Notion is not. Thread-safe.
class DemoExports {
public:
    /// The transcript's title and the text of `contentType` ("summary", "notes", …), or nothing
    /// for a transcript the demo does not know.
    using Content = std::function<std::optional<std::pair<std::string, std::string>>(const std::string &transcriptUuid,
                                                                                      const std::string &contentType)>;
    /// Answers a job read for a job this service did not start.
    using OtherJobs = std::function<Reply(const RecordedRequest &request)>;

    /// `baseUrl` gives the stand-in's address (for the download, setup and document pages).
    DemoExports(Content content, std::function<QByteArray()> baseUrl, int runningPolls = 2);

    /// POST transcript/<id>/export {"destination","content_type","language","request_id"}
    Reply createExportReply(const RecordedRequest &request);
    /// POST export/setup-sessions {"client","transcript_uuid","destination","content_type","language","request_id"}
    Reply createSessionReply(const RecordedRequest &request);
    /// GET export/setup-sessions/<id>
    Reply sessionReply(const RecordedRequest &request);
    /// POST export/setup-sessions/<id>/launch
    Reply launchReply(const RecordedRequest &request);
    /// GET job/<id>: an export job, else `otherJobs`.
    Reply jobReply(const RecordedRequest &request, const OtherJobs &otherJobs);
    /// GET export/connections
    Reply connectionsReply() const;
    /// GET /export-setup/<id>: the page where the user confirms.
    Reply setupPageReply(const RecordedRequest &request);
    /// GET or POST /export-setup/<id>/confirm: names the job and sends the browser back to the app.
    Reply confirmReply(const RecordedRequest &request);
    /// GET /export-files/<job>/<name>: the exported file.
    Reply fileReply(const RecordedRequest &request) const;
    /// GET /export-documents/<id>: the document a browser export made.
    Reply documentReply(const RecordedRequest &request) const;

    /// The Markdown text of an export.
    static QByteArray markdown(const std::string &title, const std::string &section, const std::string &text);

private:
    struct Session {
        nlohmann::json submission;
        std::optional<std::string> jobID;
    };
    struct File {
        QByteArray body;
        QByteArray contentType;
    };

    /// Starts the job of `submission`; called with the lock held.
    Reply startJob(const nlohmann::json &submission, const std::string &transcriptUuid);
    std::string address(const std::string &path) const;

    Content m_content;
    std::function<QByteArray()> m_baseUrl;
    mutable QMutex m_mutex;
    DemoJobs m_jobs;
    QHash<QString, QString> m_jobsByRequest;
    QHash<QString, QString> m_sessionsByRequest;
    QHash<QString, Session> m_sessions;
    QHash<QString, File> m_files;
    QSet<QString> m_jobIDs;
    int m_nextSession = 1;
};

/// The demo's transcript content for exports, from the fixtures (any transcript).
DemoExports::Content fixtureExportContent();
/// The demo's transcript content for exports, from `library`.
DemoExports::Content libraryExportContent(std::shared_ptr<DemoLibrary> library);

/// Serves every route of `exports` on `server`, the API routes passed through `wrap` when given;
/// job reads of other jobs go to `otherJobs`.
void installExportRoutes(StandinServer &server, std::shared_ptr<DemoExports> exports, DemoExports::OtherJobs otherJobs,
                         const HandlerWrap &wrap = {});

} // namespace quendel::standin
