/*
 * Runs transcript exports as polled jobs, started either directly by a request or by confirming a
 * browser setup session. Both ways end in startJob, which fetches the content, composes the final
 * answer in advance, stores a file where one is to be downloaded and hands the answer to m_jobs.
 * Clients then poll through jobReply and fetch the file or document page from the address in that
 * answer. The maps for requests, sessions, files and job ids share m_mutex, which the public
 * methods take and startJob expects to be held already.
 */
#include "standin/demoexports.h"

#include "standin/demooutputs.h"
#include "standin/demoroutes.h"

#include <QFile>
#include <QUrl>

namespace quendel::standin {

using json = nlohmann::json;

namespace {

const char *const kDestinations[] = {"google_docs", "notion", "docx", "pdf", "markdown", "email"};

// startJob relies on this check for direct exports: its last branch takes whatever is left to be
// "docx".
bool isDestination(const std::string &value)
{
    for (const char *destination : kDestinations)
        if (value == destination)
            return true;
    return false;
}

// A missing key, a value that is not a text and a body that is not an object all give "", as find
// returns end() for them or the type test fails. Callers therefore need only test for empty.
std::string textAt(const json &body, const char *key)
{
    const auto found = body.find(key);
    return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

Reply failure(int status, const std::string &message)
{
    return Reply::json(status, {{"message", message}});
}

// A content type outside the table is labelled "Transcript", so a new type needs a row here to get
// a heading of its own.
std::string sectionLabel(const std::string &contentType)
{
    static const std::pair<const char *, const char *> labels[] = {
        {"summary", "Summary"},   {"notes", "Meeting notes"}, {"action_items", "Action items"},
        {"follow_up", "Follow up"}, {"outline", "Outline"},     {"utterances", "Transcript with speakers"},
    };
    for (const auto &[type, label] : labels)
        if (contentType == type)
            return label;
    return "Transcript";
}

// Reads from the Qt resources built into the program; a name that cannot be opened gives empty
// bytes rather than an error.
QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(":/standin/fixtures/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Slashes become dashes so that a title cannot add a folder level to the "Exports/" file name:
// "Q1/Q2 plan" gives "Q1-Q2 plan". An empty title gives "Transcript".
std::string fileStem(const std::string &title)
{
    std::string stem;
    for (char c : title)
        stem += (c == '/' || c == '\\') ? '-' : c;
    return stem.empty() ? "Transcript" : stem;
}

QByteArray page(const std::string &title, const std::string &body)
{
    return QByteArray::fromStdString("<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title
                                     + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>");
}

} // namespace

DemoExports::DemoExports(Content content, std::function<QByteArray()> baseUrl, int runningPolls)
    : m_content(std::move(content))
    , m_baseUrl(std::move(baseUrl))
    , m_jobs(runningPolls, QStringLiteral("export-job-"))
{
}

// The base address is asked for on each call, so it need not be known yet when the object is
// constructed.
std::string DemoExports::address(const std::string &path) const
{
    return m_baseUrl().toStdString() + path;
}

// The title "Sync" with the section "Summary" and the text "Done." gives "# Sync", "## Summary"
// and "Done.", separated by blank lines and ended by a newline.
QByteArray DemoExports::markdown(const std::string &title, const std::string &section, const std::string &text)
{
    return QByteArray::fromStdString("# " + title + "\n\n## " + section + "\n\n" + text + "\n");
}

// Must not lock m_mutex itself, since its callers hold it and a second lock would deadlock. For
// the same reason the content callback, called from here, must not call back into a method of this
// object that locks.
Reply DemoExports::startJob(const json &submission, const std::string &transcriptUuid)
{
    const std::string destination = textAt(submission, "destination");
    const std::string contentType = textAt(submission, "content_type");
    const auto content = m_content(transcriptUuid, contentType);
    if (!content)
        return failure(404, "Transcript not found.");
    const auto &[title, text] = *content;
    const std::string stem = fileStem(title);
    // This is the answer of the finished job, complete before the job's first poll. An e-mail
    // export adds neither an address nor a file name to it.
    json outcome{{"code", 200}, {"status", "complete"}};
    if (destination == "email") {
        outcome["delivery"] = "email";
    } else if (destination == "google_docs" || destination == "notion") {
        // The number is a hash of the title and content type, so the same pair gets the same
        // address in one run. documentReply serves one fixed page for whatever number it is given.
        outcome["url"] = address("/export-documents/" + std::to_string(qHash(QByteArray::fromStdString(title + contentType))));
    } else {
        File file;
        std::string name;
        if (destination == "markdown") {
            file = {markdown(title, sectionLabel(contentType), text), "text/markdown; charset=utf-8"};
            name = stem + ".md";
        } else if (destination == "pdf") {
            file = {fixtureBytes("export_sample.pdf"), "application/pdf"};
            name = stem + ".pdf";
        } else {
            file = {fixtureBytes("export_sample.docx"),
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.document"};
            name = stem + ".docx";
        }
        // Files are only added, never removed, so size plus one is always a free key: "1", then
        // "2". Removing files would need another way to number them, or a later export could
        // overwrite an earlier one.
        const std::string key = std::to_string(m_files.size() + 1);
        m_files.insert(QString::fromStdString(key), file);
        // The name is percent-encoded for the address but left plain in "file_name". A first
        // Markdown export titled "Weekly product sync" gets
        // "/export-files/1/Weekly%20product%20sync.md" and "Exports/Weekly product sync.md".
        outcome["url"] = address("/export-files/" + key + "/" + QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString());
        outcome["file_name"] = "Exports/" + name;
    }
    Reply started = m_jobs.start(outcome);
    // The job's id is read back from the reply that start made. Parsing without exceptions yields
    // a discarded value for a malformed body, which the test below rejects.
    const json answer = json::parse(started.body.toStdString(), nullptr, false);
    // jobReply recognises its own jobs by this set; a job left out of it would be passed on to the
    // other jobs' handler.
    if (answer.is_object() && answer.contains("job_id"))
        m_jobIDs.insert(QString::fromStdString(answer["job_id"].get<std::string>()));
    return started;
}

Reply DemoExports::createExportReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::string requestID = textAt(body, "request_id");
    if (!isDestination(textAt(body, "destination")) || textAt(body, "content_type").empty()
        || textAt(body, "language").empty() || requestID.empty())
        return failure(400, "Choose what to export and where.");
    // The lock is held from the lookup until the job is recorded, so two simultaneous requests
    // with the same id cannot both start an export.
    QMutexLocker lock(&m_mutex);
    // A request repeated with its id is the same export.
    if (const auto known = m_jobsByRequest.find(QString::fromStdString(requestID)); known != m_jobsByRequest.end())
        return Reply::json(200, {{"job_id", known->toStdString()}});
    const std::string transcript = request.pathParams.value(QStringLiteral("id")).toStdString();
    Reply started = startJob(body, transcript);
    const json answer = json::parse(started.body.toStdString(), nullptr, false);
    // Only a started job is remembered. After a 404 for an unknown transcript, the same request id
    // may be tried again and runs afresh.
    if (started.status == 200 && answer.contains("job_id"))
        m_jobsByRequest.insert(QString::fromStdString(requestID), QString::fromStdString(answer["job_id"].get<std::string>()));
    return started;
}

Reply DemoExports::createSessionReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::string requestID = textAt(body, "request_id");
    const std::string destination = textAt(body, "destination");
    // Only the two browser destinations go through a setup session; the file and e-mail exports
    // are refused here and use createExportReply.
    if ((destination != "google_docs" && destination != "notion") || textAt(body, "transcript_uuid").empty()
        || textAt(body, "content_type").empty() || requestID.empty())
        return failure(400, "Choose what to export and where.");
    QMutexLocker lock(&m_mutex);
    QString id = m_sessionsByRequest.value(QString::fromStdString(requestID));
    // An unknown request id yields an empty string, which here means that a new session is needed.
    // The entire body is kept in it, because startJob reads the destination and content type from
    // it at confirmation.
    if (id.isEmpty()) {
        id = QStringLiteral("export-setup-") + QString::number(m_nextSession++);
        m_sessions.insert(id, Session{body, std::nullopt});
        m_sessionsByRequest.insert(QString::fromStdString(requestID), id);
    }
    return Reply::json(200, {{"id", id.toStdString()}, {"status", "pending"},
                             {"setup_url", address("/export-setup/" + id.toStdString())}});
}

Reply DemoExports::sessionReply(const RecordedRequest &request)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker lock(&m_mutex);
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end())
        return failure(404, "Setup session not found.");
    // The presence of a job id is the session's whole state: "pending" without one, "confirmed"
    // with one. A client that polls this learns here which job to follow next.
    json answer{{"id", id.toStdString()}, {"status", session->jobID ? "confirmed" : "pending"}};
    if (session->jobID)
        answer["job_id"] = *session->jobID;
    return Reply::json(200, answer);
}

Reply DemoExports::launchReply(const RecordedRequest &request)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker lock(&m_mutex);
    if (!m_sessions.contains(id))
        return failure(404, "Setup session not found.");
    return Reply::json(200, {{"id", id.toStdString()}, {"status", "pending"},
                             {"setup_url", address("/export-setup/" + id.toStdString())}});
}

Reply DemoExports::jobReply(const RecordedRequest &request, const OtherJobs &otherJobs)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    bool ours = false;
    {
        // The lock covers only the lookup, so the other jobs' handler and the poll run without it.
        QMutexLocker lock(&m_mutex);
        ours = m_jobIDs.contains(id);
    }
    if (!ours)
        return otherJobs ? otherJobs(request) : failure(404, "Job not found.");
    return m_jobs.pollReply(id);
}

// This answer is fixed and startJob does not consult it, so an export to "notion" starts just as
// one to "google_docs" does.
Reply DemoExports::connectionsReply() const
{
    return Reply::json(200, {{"connections",
                              json::array({{{"provider", "google_docs"}, {"connected", true},
                                            {"account", "ada@example.invalid"}, {"target_name", "My Drive › Meeting notes"}},
                                           {{"provider", "notion"}, {"connected", false}}})}});
}

Reply DemoExports::setupPageReply(const RecordedRequest &request)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker lock(&m_mutex);
    if (!m_sessions.contains(id))
        return Reply::html(404, page("Export not found", "<p>This export session is not known.</p>"));
    // The form posts to an address relative to the server's root, so the page needs no base
    // address.
    const std::string action = "/export-setup/" + id.toStdString() + "/confirm";
    return Reply::html(200, page("Choose where to export",
                                 "<p>The export goes to My Drive › Meeting notes.</p><form method=\"post\" action=\""
                                     + action + "\"><button type=\"submit\">Confirm export</button></form>"));
}

Reply DemoExports::confirmReply(const RecordedRequest &request)
{
    const QString id = request.pathParams.value(QStringLiteral("id"));
    QMutexLocker lock(&m_mutex);
    const auto session = m_sessions.find(id);
    if (session == m_sessions.end())
        return Reply::html(404, page("Export not found", "<p>This export session is not known.</p>"));
    // A session starts at most one job. Confirming again, for instance by reloading the page,
    // skips this block and only redirects.
    if (!session->jobID) {
        const json submission = session->submission;
        Reply started = startJob(submission, textAt(submission, "transcript_uuid"));
        const json answer = json::parse(started.body.toStdString(), nullptr, false);
        // On failure the session keeps no job id, so it stays pending and can be confirmed again.
        if (started.status != 200 || !answer.contains("job_id"))
            return started;
        session->jobID = answer["job_id"].get<std::string>();
    }
    return Reply::redirect("quendel-export://complete");
}

Reply DemoExports::fileReply(const RecordedRequest &request) const
{
    QMutexLocker lock(&m_mutex);
    // The file is found by its key alone; the name at the end of the address plays no part in the
    // lookup.
    const auto file = m_files.find(request.pathParams.value(QStringLiteral("job")));
    if (file == m_files.end())
        return failure(404, "File not found.");
    return Reply::text(200, file->body, file->contentType);
}

Reply DemoExports::documentReply(const RecordedRequest &) const
{
    return Reply::html(200, page("Exported document", "<p>The export is in My Drive › Meeting notes.</p>"));
}

// Knows every transcript: the uuid is ignored and the result is never empty, so an export from
// this source does not end in "Transcript not found."
DemoExports::Content fixtureExportContent()
{
    return [](const std::string &, const std::string &contentType) -> std::optional<std::pair<std::string, std::string>> {
        const std::string text = contentType == "summary"
            ? "The team agreed to ship the export improvements next week."
            : "A: Let's start with the export work.\nB: It is ready for review.";
        return std::pair<std::string, std::string>{"Weekly product sync", text};
    };
}

// The returned function shares ownership of the library, which therefore lives as long as the
// function does.
DemoExports::Content libraryExportContent(std::shared_ptr<DemoLibrary> library)
{
    return [library](const std::string &uuid, const std::string &contentType) -> std::optional<std::pair<std::string, std::string>> {
        const std::optional<json> detail = library->detail(uuid);
        if (!detail)
            return std::nullopt;
        const std::string title = detail->value("headline", std::string("Transcript"));
        // A transcript without a summary gives an empty text, not nothing; only an unknown uuid
        // makes startJob answer 404.
        if (contentType == "summary")
            return std::pair{title, detail->value("summary", std::string())};
        for (const char *action : {"notes", "follow_up", "outline", "action_items"})
            if (contentType == action)
                return std::pair{title, demoAIOutputMarkdown(action, title)};
        // Any type not handled above, "utterances" among them, is given the transcript formatted
        // from its utterances.
        return std::pair{title, demoFormattedTranscript((*detail)["utterances"], title)};
    };
}

void installExportRoutes(StandinServer &server, std::shared_ptr<DemoExports> exports, DemoExports::OtherJobs otherJobs,
                         const HandlerWrap &wrap)
{
    // Captures by reference, which is fine only because it is used while this function runs. The
    // handlers themselves outlive the call, so they hold the shared pointer by value and keep the
    // exports alive.
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    serve("POST", "/v1/transcript/{id}/export", [exports](const RecordedRequest &r) { return exports->createExportReply(r); });
    serve("POST", "/v1/export/setup-sessions", [exports](const RecordedRequest &r) { return exports->createSessionReply(r); });
    serve("GET", "/v1/export/setup-sessions/{id}", [exports](const RecordedRequest &r) { return exports->sessionReply(r); });
    serve("POST", "/v1/export/setup-sessions/{id}/launch", [exports](const RecordedRequest &r) { return exports->launchReply(r); });
    serve("GET", "/v1/export/connections", [exports](const RecordedRequest &) { return exports->connectionsReply(); });
    // An empty `otherJobs` is allowed; jobReply then answers 404 for ids it does not know.
    serve("GET", "/v1/job/{id}", [exports, otherJobs](const RecordedRequest &r) { return exports->jobReply(r, otherJobs); });
    // The browser's pages and the downloads carry no token, as the service's do not.
    server.on("GET", "/export-setup/{id}", [exports](const RecordedRequest &r) { return exports->setupPageReply(r); });
    // The setup page's form confirms with POST, and opening the address directly with GET does the
    // same.
    for (const char *method : {"GET", "POST"})
        server.on(method, "/export-setup/{id}/confirm", [exports](const RecordedRequest &r) { return exports->confirmReply(r); });
    server.on("GET", "/export-files/{job}/{name}", [exports](const RecordedRequest &r) { return exports->fileReply(r); });
    server.on("GET", "/export-documents/{id}", [exports](const RecordedRequest &r) { return exports->documentReply(r); });
}

} // namespace quendel::standin
