#include "standin/askroutes.h"

#include "standin/demoroutes.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QUuid>
#include <array>
#include <memory>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

constexpr int historyPageSize = 20;
constexpr int messagePageSize = 50;
constexpr int sourcePageSize = 4;
// The demo's two workspaces (fixtures/workspaces.json), so that a citation opens in the window.
const char *const personalWorkspace = "6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10";
const char *const teamWorkspace = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

/// One step of a demo answer, this many milliseconds after the question.
struct AnswerStep {
    int atMs;
    const char *event;
    int examined = 0;
    const char *text = "";
};

// Progress over three recordings, then the answer in a snapshot and two deltas, then "done".
constexpr std::array<AnswerStep, 7> answerSteps{{
    {300, "progress", 1},
    {900, "progress", 2},
    {1500, "progress", 3},
    {1900, "snapshot", 0, "Customers asked for a shorter onboarding checklist [1]"},
    {2300, "delta", 0, " and for pricing to be explained before setup"},
    {2700, "delta", 0, " [2]."},
    {3000, "done"},
}};

QString transcriptTitle(int id)
{
    static const std::array<const char *, 10> topics = {
        "Weekly product sync", "Customer call: onboarding feedback", "Design review", "Hiring debrief",
        "Roadmap planning", "Support escalation", "Sales demo", "Research interview", "Sprint retrospective",
        "Budget review"};
    return QString::fromUtf8(topics[size_t(id) % topics.size()]) + QLatin1Char(' ') + QString::number(id / 10 + 1);
}

// The demo library's transcripts as Ask offers them (the untitled one left out).
json demoTranscript(int id)
{
    return {{"uuid", "demo-transcript-" + std::to_string(id)},
            {"title", transcriptTitle(id).toStdString()},
            {"workspace_uuid", id % 4 == 0 ? teamWorkspace : personalWorkspace}};
}

json citation(int number, int transcript, const char *speaker, double startMs, const char *excerpt)
{
    return {{"number", number},
            {"transcript_uuid", "demo-transcript-" + std::to_string(transcript)},
            {"workspace_uuid", transcript % 4 == 0 ? teamWorkspace : personalWorkspace},
            {"title", transcriptTitle(transcript).toStdString()},
            {"excerpt", excerpt},
            {"speaker", speaker},
            {"start_ms", startMs},
            {"created_at", QDateTime::currentSecsSinceEpoch() - qint64(61 - transcript) * 3600}};
}

json answerCitations()
{
    // Times within the demo transcripts' utterances (and the first within the demo audio), so a
    // pill opens the reader at a passage it has.
    return json::array({citation(1, 51, "Alex", 2500, "The checklist has twelve steps; most people stop at six."),
                        citation(2, 56, "Robin", 9100, "Nobody knew what the plan cost until the last screen.")});
}

QString fullAnswer()
{
    QString text;
    for (const AnswerStep &step : answerSteps)
        text += QString::fromUtf8(step.text);
    return text;
}

/// The Ask service's state: conversations newest first, their runs, and when each run started.
class AskDemo : public std::enable_shared_from_this<AskDemo> {
public:
    AskDemo();

    Reply bootstrap() const;
    Reply scopeTranscripts(const RecordedRequest &request) const;
    Reply history(const RecordedRequest &request);
    Reply conversation(const RecordedRequest &request);
    Reply olderMessages(const RecordedRequest &request);
    Reply create(const RecordedRequest &request);
    Reply remove(const RecordedRequest &request);
    Reply post(const RecordedRequest &request);
    Reply cancel(const RecordedRequest &request);
    Reply retry(const RecordedRequest &request);
    Reply events(const RecordedRequest &request);
    Reply source(const RecordedRequest &request) const;

private:
    struct Run {
        std::string conversation;
        QDateTime started;
    };

    static Reply notFound() { return Reply::json(404, {{"message", "Not found."}}); }
    json *find(const std::string &conversationID);
    /// Ends the runs whose answer time has passed (called under the lock).
    void advance();
    /// The text and citations the answer of a run shows `elapsedMs` after it started.
    static QString answerAt(qint64 elapsedMs);
    void startRun(json &conversation, const std::string &runID);
    json runOf(const std::string &runID);

    QMutex m_mutex;
    json m_conversations = json::array();
    QMap<std::string, Run> m_runs;
    QMap<QString, std::string> m_submissions; // idempotency key → run
    int m_nextID = 3;
};

json pastConversation(const std::string &id, const std::string &title, json scope, const std::string &question)
{
    return {{"id", id},
            {"title", title},
            {"scope", scope},
            {"messages", json::array({{{"id", id + "-q"}, {"role", "user"}, {"text", question}, {"status", "complete"}},
                                      {{"id", id + "-a"},
                                       {"role", "assistant"},
                                       {"text", fullAnswer().toStdString()},
                                       {"status", "complete"},
                                       {"citations", answerCitations()}}})},
            {"run", {{"id", id + "-run"}, {"state", "complete"}}}};
}

AskDemo::AskDemo()
{
    m_conversations.push_back(pastConversation("demo-conversation-2", "Open action items from roadmap planning",
                                               {{"type", "collection"},
                                                {"workspace_uuid", teamWorkspace},
                                                {"collection_uuid", "demo-collection-team"}},
                                               "Which action items from roadmap planning are still open?"));
    m_conversations.push_back(pastConversation("demo-conversation-1", "Onboarding feedback from customers",
                                               {{"type", "all"}}, "What did customers say about onboarding?"));
}

json *AskDemo::find(const std::string &conversationID)
{
    for (json &conversation : m_conversations) {
        if (conversation["id"] == conversationID)
            return &conversation;
    }
    return nullptr;
}

QString AskDemo::answerAt(qint64 elapsedMs)
{
    QString text;
    for (const AnswerStep &step : answerSteps) {
        if (step.atMs <= elapsedMs)
            text += QString::fromUtf8(step.text);
    }
    return text;
}

void AskDemo::advance()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto run = m_runs.begin(); run != m_runs.end(); ++run) {
        json *conversation = find(run->conversation);
        if (!conversation || (*conversation)["run"]["id"] != run.key()
            || (*conversation)["run"]["state"] != "running")
            continue;
        if (run->started.msecsTo(now) < answerSteps.back().atMs)
            continue;
        (*conversation)["run"]["state"] = "complete";
        json &answer = (*conversation)["messages"].back();
        answer["text"] = fullAnswer().toStdString();
        answer["status"] = "complete";
        answer["citations"] = answerCitations();
    }
}

void AskDemo::startRun(json &conversation, const std::string &runID)
{
    conversation["run"] = {{"id", runID}, {"state", "running"}};
    m_runs.insert(runID, {conversation["id"], QDateTime::currentDateTimeUtc()});
}

json AskDemo::runOf(const std::string &runID)
{
    const auto run = m_runs.constFind(runID);
    if (run == m_runs.cend())
        return nullptr;
    json *conversation = find(run->conversation);
    if (!conversation || (*conversation)["run"]["id"] != runID)
        return {{"id", runID}, {"state", "complete"}};
    return (*conversation)["run"];
}

Reply AskDemo::bootstrap() const
{
    json transcripts = json::array();
    for (int id : {60, 59, 58, 56})
        transcripts.push_back(demoTranscript(id));
    return Reply::json(200, {{"available", true},
                             {"workspaces", json::array({{{"uuid", personalWorkspace}, {"name", "Personal"}},
                                                         {{"uuid", teamWorkspace}, {"name", "Demo Team"}}})},
                             {"collections", json::array({{{"uuid", "demo-collection-customers"},
                                                           {"name", "Customers"},
                                                           {"workspace_uuid", personalWorkspace}},
                                                          {{"uuid", "demo-collection-team"},
                                                           {"name", "Team"},
                                                           {"workspace_uuid", teamWorkspace}},
                                                          {{"uuid", "demo-collection-research"},
                                                           {"name", "Research"},
                                                           {"workspace_uuid", personalWorkspace}}})},
                             {"transcripts", transcripts},
                             {"transcript_count", 59}});
}

Reply AskDemo::scopeTranscripts(const RecordedRequest &request) const
{
    const QString query = request.queryValue(QStringLiteral("q")).trimmed();
    json items = json::array();
    for (int id = 60; id >= 1 && items.size() < 20; --id) {
        if (id != 13 && transcriptTitle(id).contains(query, Qt::CaseInsensitive))
            items.push_back(demoTranscript(id));
    }
    return Reply::json(200, {{"items", items}});
}

Reply AskDemo::history(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    advance();
    const int offset = std::max(0, request.queryValue(QStringLiteral("offset")).toInt());
    json items = json::array();
    for (size_t index = size_t(offset); index < m_conversations.size() && items.size() < historyPageSize; ++index) {
        json item = m_conversations[index];
        item.erase("messages");
        items.push_back(item);
    }
    json page = {{"items", items}};
    if (size_t(offset) + items.size() < m_conversations.size())
        page["next_offset"] = offset + int(items.size());
    return Reply::json(200, page);
}

Reply AskDemo::conversation(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    advance();
    const json *conversation = find(request.pathParams.value(QStringLiteral("id")).toStdString());
    return conversation ? Reply::json(200, *conversation) : notFound();
}

Reply AskDemo::olderMessages(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    const json *conversation = find(request.pathParams.value(QStringLiteral("id")).toStdString());
    if (!conversation)
        return notFound();
    const std::string before = request.queryValue(QStringLiteral("before")).toStdString();
    const json &messages = (*conversation)["messages"];
    size_t end = 0;
    while (end < messages.size() && messages[end]["id"] != before)
        ++end;
    const size_t start = end > size_t(messagePageSize) ? end - messagePageSize : 0;
    json page = json::array();
    for (size_t index = start; index < end; ++index)
        page.push_back(messages[index]);
    return Reply::json(200, {{"messages", page}, {"has_more", start > 0}});
}

Reply AskDemo::create(const RecordedRequest &request)
{
    // "scope", "timezone" and "locale"; a "query" here is accepted and ignored.
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("scope") || !body["scope"].is_object())
        return Reply::json(400, {{"message", "A scope is required."}});
    QMutexLocker lock(&m_mutex);
    const std::string id = "demo-conversation-" + std::to_string(m_nextID++);
    json conversation = {{"id", id}, {"title", "New conversation"}, {"scope", body["scope"]}, {"messages", json::array()}};
    m_conversations.insert(m_conversations.begin(), conversation);
    return Reply::json(200, conversation);
}

Reply AskDemo::remove(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
    for (auto it = m_conversations.begin(); it != m_conversations.end(); ++it) {
        if ((*it)["id"] == id) {
            m_conversations.erase(it);
            return Reply::json(200, {{"deleted", true}});
        }
    }
    return notFound();
}

Reply AskDemo::post(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("query") || !body["query"].is_string())
        return Reply::json(400, {{"message", "A question is required."}});
    const QString key = QString::fromUtf8(request.header("Idempotency-Key"));
    QMutexLocker lock(&m_mutex);
    advance();
    if (!key.isEmpty() && m_submissions.contains(key))
        return Reply::json(200, runOf(m_submissions.value(key)));
    json *conversation = find(request.pathParams.value(QStringLiteral("id")).toStdString());
    if (!conversation)
        return notFound();
    if ((*conversation).contains("run") && (*conversation)["run"]["state"] == "running")
        return Reply::json(409, {{"description", "question_in_progress"}});
    const std::string id = "demo-message-" + std::to_string(m_nextID++);
    json &messages = (*conversation)["messages"];
    if (messages.empty())
        (*conversation)["title"] = body["query"];
    messages.push_back({{"id", id + "-q"}, {"role", "user"}, {"text", body["query"]}, {"status", "complete"}});
    messages.push_back({{"id", id + "-a"}, {"role", "assistant"}, {"text", ""}, {"status", "running"}});
    const std::string runID = id + "-run";
    startRun(*conversation, runID);
    if (!key.isEmpty())
        m_submissions.insert(key, runID);
    return Reply::json(200, (*conversation)["run"]);
}

Reply AskDemo::cancel(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    advance();
    const std::string runID = request.pathParams.value(QStringLiteral("id")).toStdString();
    const auto run = m_runs.constFind(runID);
    json *conversation = run == m_runs.cend() ? nullptr : find(run->conversation);
    if (!conversation)
        return notFound();
    if ((*conversation)["run"]["id"] == runID && (*conversation)["run"]["state"] == "running") {
        (*conversation)["run"]["state"] = "cancelled";
        json &answer = (*conversation)["messages"].back();
        answer["status"] = "cancelled";
        answer["text"] = answerAt(run->started.msecsTo(QDateTime::currentDateTimeUtc())).toStdString();
    }
    return Reply::json(200, runOf(runID));
}

Reply AskDemo::retry(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    advance();
    const auto run = m_runs.constFind(request.pathParams.value(QStringLiteral("id")).toStdString());
    json *conversation = run == m_runs.cend() ? nullptr : find(run->conversation);
    if (!conversation || (*conversation)["messages"].empty())
        return notFound();
    json &answer = (*conversation)["messages"].back();
    answer["text"] = "";
    answer["status"] = "running";
    answer.erase("citations");
    startRun(*conversation, "demo-run-" + std::to_string(m_nextID++));
    return Reply::json(200, (*conversation)["run"]);
}

Reply AskDemo::events(const RecordedRequest &request)
{
    QMutexLocker lock(&m_mutex);
    advance();
    const std::string runID = request.pathParams.value(QStringLiteral("id")).toStdString();
    const auto run = m_runs.constFind(runID);
    if (run == m_runs.cend())
        return notFound();
    const json state = runOf(runID);
    const qint64 elapsed = run->started.msecsTo(QDateTime::currentDateTimeUtc());
    auto stream = std::make_shared<ReplyStream>();
    const auto snapshot = [](const QString &text) {
        return json{{"text", text.toStdString()}, {"citations", answerCitations()}}.dump();
    };
    if (state["state"] != "running") {
        // An ended run: its answer as it stands, then its end.
        stream->writeEvent(QByteArray::fromStdString(snapshot(answerAt(elapsed))), "snapshot");
        stream->writeEvent(QByteArray::fromStdString(json{{"state", state["state"]}}.dump()), "done");
        stream->end();
        return Reply::eventStream(stream);
    }
    // A reconnection first gets the answer so far, then the steps still to come.
    if (const QString sofar = answerAt(elapsed); !sofar.isEmpty())
        stream->writeEvent(QByteArray::fromStdString(snapshot(sofar)), "snapshot");
    for (const AnswerStep &step : answerSteps) {
        if (step.atMs <= elapsed)
            continue;
        // The timer may outlive the routes (a stopped server): it holds the service weakly. It is
        // precise: a coarse timer may fire early, before the run counts as ended, and the "done"
        // event would then carry a run still running.
        QTimer::singleShot(int(step.atMs - elapsed), Qt::PreciseTimer, [weak = weak_from_this(), stream, step, runID, snapshot] {
            const std::shared_ptr<AskDemo> self = weak.lock();
            if (!self || stream->isClosed())
                return;
            const QString event = QString::fromUtf8(step.event);
            json data = json::object();
            {
                QMutexLocker lock(&self->m_mutex);
                self->advance();
                const json current = self->runOf(runID);
                if (current["state"] != "running" && event != QLatin1String("done")) {
                    // Cancelled meanwhile: the run's end, once.
                    stream->writeEvent(QByteArray::fromStdString(json{{"state", current["state"]}}.dump()), "done");
                    stream->end();
                    return;
                }
                if (event == QLatin1String("done"))
                    data["state"] = current["state"];
            }
            if (event == QLatin1String("progress"))
                data = {{"examined", step.examined}, {"total", 3}};
            else if (event == QLatin1String("snapshot"))
                data = json::parse(snapshot(QString::fromUtf8(step.text)));
            else if (event == QLatin1String("delta"))
                data = {{"text", step.text}};
            stream->writeEvent(QByteArray::fromStdString(data.dump()), step.event);
            if (event == QLatin1String("done"))
                stream->end();
        });
    }
    return Reply::eventStream(stream);
}

Reply AskDemo::source(const RecordedRequest &request) const
{
    const QString uuid = request.pathParams.value(QStringLiteral("id"));
    bool ok = false;
    const int id = uuid.sliced(uuid.lastIndexOf(QLatin1Char('-')) + 1).toInt(&ok);
    if (!uuid.startsWith(QLatin1String("demo-transcript-")) || !ok || id < 1 || id > 60)
        return Reply::json(404, {{"description", "source_unavailable"}});
    const int offset = std::max(0, request.queryValue(QStringLiteral("offset")).toInt());
    static const std::array<const char *, 10> paragraphs = {
        "Alex: Thanks for joining. Let's start with how the first week went.",
        "Sam: Setup took longer than we hoped; the checklist has twelve steps.",
        "Alex: The checklist has twelve steps; most people stop at six.",
        "Sam: We would like the pricing explained before we invite the team.",
        "Robin: Nobody knew what the plan cost until the last screen.",
        "Alex: That's useful. What would a shorter checklist look like?",
        "Sam: Three steps: connect the calendar, record one meeting, share it.",
        "Robin: And a clear note on what the team plan includes.",
        "Alex: I'll take that to the roadmap review on Thursday.",
        "Sam: Great, thanks everyone.",
    };
    json items = json::array();
    for (int index = offset; index < int(paragraphs.size()) && int(items.size()) < sourcePageSize; ++index)
        items.push_back({{"text", paragraphs[size_t(index)]}});
    json page = {{"title", transcriptTitle(id).toStdString()},
                 {"items", items},
                 {"audio_url", ("http://" + request.header("Host") + "/audio/demo-audio-" + QByteArray::number(id)
                                + ".ogg").toStdString()}};
    if (offset + int(items.size()) < int(paragraphs.size()))
        page["next_offset"] = offset + int(items.size());
    return Reply::json(200, page);
}

} // namespace

void installAskRoutes(StandinServer &server)
{
    auto demo = std::make_shared<AskDemo>();
    const auto serve = [&](const QByteArray &method, const QByteArray &path, StandinServer::Handler handler) {
        server.on(method, "/v1/ask/" + path, requireSignIn(server.oauth(), std::move(handler)));
    };
    serve("GET", "bootstrap", [demo](const RecordedRequest &) { return demo->bootstrap(); });
    serve("GET", "scope-transcripts", [demo](const RecordedRequest &r) { return demo->scopeTranscripts(r); });
    serve("GET", "conversations", [demo](const RecordedRequest &r) { return demo->history(r); });
    serve("POST", "conversations", [demo](const RecordedRequest &r) { return demo->create(r); });
    serve("GET", "conversations/{id}", [demo](const RecordedRequest &r) { return demo->conversation(r); });
    serve("DELETE", "conversations/{id}", [demo](const RecordedRequest &r) { return demo->remove(r); });
    serve("GET", "conversations/{id}/messages", [demo](const RecordedRequest &r) { return demo->olderMessages(r); });
    serve("POST", "conversations/{id}/messages", [demo](const RecordedRequest &r) { return demo->post(r); });
    serve("POST", "runs/{id}/cancel", [demo](const RecordedRequest &r) { return demo->cancel(r); });
    serve("POST", "runs/{id}/retry", [demo](const RecordedRequest &r) { return demo->retry(r); });
    serve("GET", "runs/{id}/events", [demo](const RecordedRequest &r) { return demo->events(r); });
    serve("GET", "sources/{id}", [demo](const RecordedRequest &r) { return demo->source(r); });
}

} // namespace quendel::standin
