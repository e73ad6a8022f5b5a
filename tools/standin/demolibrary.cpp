/*
 * Answers list, search, detail, collection and audio requests for transcripts from two JSON arrays
 * held in memory. Requests read a filtered copy of the rows from visibleTranscripts() and work on
 * it after the mutex is released, while addTranscript(), update() and remove() change the stored
 * rows under it. demo() builds the sample rows, and installDemoLibrary() hands that one library to
 * the operations, exports, uploads, collections and sorting, so they share its state. The mutex is
 * not recursive, so code that holds it must not call another method that locks.
 */
#include "standin/demolibrary.h"
#include "standin/rangedaudio.h"

#include "standin/chatroutes.h"
#include "standin/democalendarrecordings.h"
#include "standin/democollections.h"
#include "standin/demoexports.h"
#include "standin/demohostilenames.h"
#include "standin/demosorting.h"
#include "standin/demooperations.h"
#include "standin/demooutputs.h"
#include "standin/demouploads.h"
#include "standin/demoroutes.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cmath>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

// Gives the id as text whether the row holds a number or a string, so 42 and "42" both match a
// cursor of "42" taken from a query.
std::string idText(const json &row)
{
    const json &id = row.value("id", json());
    return id.is_string() ? id.get<std::string>() : id.dump();
}

bool inCollection(const json &row, const std::string &uuid)
{
    for (const json &collection : row.value("collections", json::array()))
        if (collection.value("uuid", "") == uuid)
            return true;
    return false;
}

// Copies up to `count` rows starting at `first` and stops at the end of `rows`; a `first` past the
// end gives an empty array. `reversed` turns round the chosen slice and has no effect on which
// rows are chosen.
json page(const json &rows, size_t first, size_t count, bool reversed = false)
{
    json slice = json::array();
    for (size_t i = first; i < first + count && i < rows.size(); ++i)
        slice.push_back(rows[i]);
    if (reversed)
        std::reverse(slice.begin(), slice.end());
    return slice;
}

// `count` is the number of rows that match the whole request, not the number on this page.
json listBody(json transcripts, size_t count, bool hasMore)
{
    return {{"code", 200}, {"transcripts", std::move(transcripts)}, {"count", count}, {"has_more", hasMore}};
}

/// `row` as lists and search hits show it: the service sends utterances with the detail only.
json listed(json row)
{
    row.erase("utterances");
    return row;
}

/// Whole seconds up to the last end of `utterances` (ms).
qint64 durationSeconds(const json &utterances)
{
    // Taking the maximum makes the order of the utterances irrelevant, and starting at 0 gives an
    // empty list a duration of 0.
    qint64 last = 0;
    for (const json &utterance : utterances)
        last = std::max(last, utterance.value("end", qint64(0)));
    // Rounds up, so that a last end of 12,300 ms gives 13 seconds.
    return qint64(std::ceil(double(last) / 1000.0));
}

// A headline that is null or not a string becomes empty text here, so it matches no search instead
// of throwing.
QString lower(const json &text)
{
    return QString::fromStdString(text.is_string() ? text.get<std::string>() : std::string()).toLower();
}

} // namespace

DemoLibrary::DemoLibrary(json transcripts, json collections, int pageSize, QByteArray audio, Now now)
    : m_transcripts(std::move(transcripts))
    , m_collections(std::move(collections))
    , m_pageSize(pageSize)
    , m_audio(std::move(audio))
    , m_now(std::move(now))
{
}

void DemoLibrary::addTranscript(const json &transcript)
{
    QMutexLocker lock(&m_mutex);
    // The array's order is the list's order and no "created_at" is compared, so the front is what
    // makes a row the newest.
    m_transcripts.insert(m_transcripts.begin(), transcript);
}

double DemoLibrary::nowSeconds() const
{
    return double(m_now().toMSecsSinceEpoch()) / 1000.0;
}

// A row without "available_after" is visible at once, and one whose time equals `now` already
// counts as visible.
bool DemoLibrary::isVisible(const json &row, double now)
{
    return !row.contains("available_after") || row["available_after"].get<double>() <= now;
}

json DemoLibrary::visibleTranscripts() const
{
    // The clock may be a function given by the caller, so it is read before the mutex is taken;
    // one that called back into the library would otherwise deadlock.
    const double now = nowSeconds();
    QMutexLocker lock(&m_mutex);
    json visible = json::array();
    // Each row is copied, so erasing the field below leaves the stored row with its time.
    for (json row : m_transcripts) {
        if (!isVisible(row, now))
            continue;
        row.erase("available_after");
        visible.push_back(std::move(row));
    }
    return visible;
}

// Works on a copy of the row and derives the text, duration, summary and chat anew on each call. A
// changed title or renamed speaker therefore shows in the next detail without any of these being
// stored.
std::optional<json> DemoLibrary::detail(const std::string &uuid) const
{
    for (json row : visibleTranscripts()) {
        if (row.value("uuid", "") != uuid)
            continue;
        const std::string title = row.value("headline", "");
        // Utterances live in the row once a speaker was renamed; until then they follow the title.
        if (!row.contains("utterances"))
            row["utterances"] = demoUtterances(title);
        // The space goes in only once there is text before it, so the joined text does not begin
        // with one.
        std::string text;
        for (const json &utterance : row["utterances"])
            text.append(text.empty() ? "" : " ").append(utterance.value("text", std::string()));
        row["text"] = text;
        row["summary"] = demoSummaryMarkdown(title);
        row["duration"] = durationSeconds(row["utterances"]);
        row["chat"] = demoChatHistory(title);
        return row;
    }
    return std::nullopt;
}

// Returns a copy, which stays valid after the mutex is released and the list is replaced.
std::optional<json> DemoLibrary::collection(const std::string &uuid) const
{
    QMutexLocker lock(&m_mutex);
    for (const json &collection : m_collections)
        if (collection.value("uuid", "") == uuid)
            return collection;
    return std::nullopt;
}

json DemoLibrary::collections() const
{
    QMutexLocker lock(&m_mutex);
    return m_collections;
}

// Replaces the list alone. The transcript rows carry their own copies of the collections they are
// in, so a caller that renames or deletes a collection has to change the rows as well.
void DemoLibrary::setCollections(json collections)
{
    QMutexLocker lock(&m_mutex);
    m_collections = std::move(collections);
}

size_t DemoLibrary::transcriptCount(const std::string &uuid) const
{
    size_t count = 0;
    for (const json &row : visibleTranscripts())
        count += inCollection(row, uuid) ? 1 : 0;
    return count;
}

// A row still waiting for its "available_after" is treated as absent. `change` runs while the
// mutex is held, so it must not call any locking method of this library, such as collection() or
// detail().
bool DemoLibrary::update(const std::string &uuid, const std::function<void(json &row)> &change)
{
    const double now = nowSeconds();
    QMutexLocker lock(&m_mutex);
    for (json &row : m_transcripts) {
        if (row.value("uuid", "") == uuid && isVisible(row, now)) {
            change(row);
            return true;
        }
    }
    return false;
}

bool DemoLibrary::remove(const std::string &uuid)
{
    const double now = nowSeconds();
    QMutexLocker lock(&m_mutex);
    for (auto row = m_transcripts.begin(); row != m_transcripts.end(); ++row) {
        if (row->value("uuid", "") == uuid && isVisible(*row, now)) {
            // Erasing invalidates the iterator, so the loop must end here.
            m_transcripts.erase(row);
            return true;
        }
    }
    return false;
}

// Filters by collection before it pages, so the cursor, the count and "has_more" all refer to the
// filtered rows. The cursor is the id of a row the client already has, and that row is left out of
// the page.
Reply DemoLibrary::listReply(const RecordedRequest &request) const
{
    json rows = json::array();
    const std::string collection = request.queryValue(QStringLiteral("collection_uuid")).toStdString();
    for (const json &row : visibleTranscripts())
        if (collection.empty() || inCollection(row, collection))
            rows.push_back(listed(row));
    // The page size must be positive, as the conversion would turn a negative one into a huge
    // number.
    const size_t size = size_t(m_pageSize);
    const QString cursor = request.queryValue(QStringLiteral("cursor_id"));
    if (cursor.isEmpty())
        return Reply::json(200, listBody(page(rows, 0, size), rows.size(), rows.size() > size));

    size_t at = 0;
    while (at < rows.size() && idText(rows[at]) != cursor.toStdString())
        ++at;
    // A cursor whose row was removed, or is not in the chosen collection, ends the paging with an
    // empty page instead of starting again from the top.
    if (at == rows.size())
        return Reply::json(200, listBody(json::array(), rows.size(), false));
    if (request.queryValue(QStringLiteral("cursor_direction")) == QStringLiteral("ASC")) {
        // The rows newer than the cursor, oldest first: those just above it come first.
        const size_t first = at > size ? at - size : 0;
        // With pages of 20 and the cursor at index 25, `first` is 5: rows 24 down to 5 are sent
        // and more remain. At index 7, `first` is 0: rows 6 down to 0 are sent and nothing
        // remains. The comparison above keeps the unsigned subtraction from wrapping below zero.
        return Reply::json(200, listBody(page(rows, first, at - first, true), rows.size(), first > 0));
    }
    // With 60 rows and pages of 20, a cursor at index 19 gives rows 20 to 39 and more, since 40 <
    // 60; at index 39 it gives rows 40 to 59 and no more.
    return Reply::json(200, listBody(page(rows, at + 1, size), rows.size(), at + 1 + size < rows.size()));
}

Reply DemoLibrary::collectionsReply() const
{
    // One snapshot serves all the counts, so they agree with the total even if rows change
    // meanwhile. A transcript in two collections counts in both, and one in none counts in the
    // total only.
    const json rows = visibleTranscripts();
    json collections = this->collections();
    for (json &collection : collections) {
        size_t count = 0;
        for (const json &row : rows)
            count += inCollection(row, collection.value("uuid", "")) ? 1 : 0;
        collection["transcripts_count"] = count;
    }
    return Reply::json(200, {{"code", 200},
                             {"collections", collections},
                             {"count", collections.size()},
                             {"total_transcripts_count", rows.size()}});
}

Reply DemoLibrary::searchReply(const RecordedRequest &request) const
{
    const QString query = request.queryValue(QStringLiteral("q")).trimmed().toLower();
    // toInt() gives 0 for a missing or unreadable number, which becomes page 1 here and 20 hits
    // per page below.
    const size_t pageNumber = size_t(std::max(1, request.queryValue(QStringLiteral("page")).toInt()));
    const int perPageValue = request.queryValue(QStringLiteral("per_page")).toInt();
    const size_t perPage = size_t(perPageValue > 0 ? perPageValue : 20);
    json hits = json::array();
    // An empty query finds nothing; without this check it would match every title, as each string
    // contains the empty one.
    for (const json &row : visibleTranscripts())
        if (!query.isEmpty() && lower(row.value("headline", json())).contains(query))
            hits.push_back({{"document", listed(row)}});
    // "found" counts the hits on all pages. Page 3 with 20 per page starts at index 40.
    return Reply::json(200, {{"hits", page(hits, (pageNumber - 1) * perPage, perPage)}, {"found", hits.size()}});
}

Reply DemoLibrary::detailReply(const RecordedRequest &request) const
{
    // The transcript is the last path segment, also when a test routes one exact path here.
    const std::string id = request.pathSegments().value(request.pathSegments().size() - 1).toStdString();
    if (const std::optional<json> transcript = detail(id))
        return Reply::json(200, {{"code", 200}, {"transcript", *transcript}});
    return Reply::json(404, {{"message", "Transcript not found."}});
}

Reply DemoLibrary::audioReply(const RecordedRequest &request) const
{
    const QString file = request.pathSegments().value(request.pathSegments().size() - 1);
    // The audio is empty when makeDemoAudio() failed, and then every file answers 404.
    if (!file.endsWith(QStringLiteral(".ogg")) || m_audio.isEmpty())
        return Reply::json(404, {{"message", "Audio not found."}});
    // Drops the four characters of ".ogg", so "demo-audio-59.ogg" looks for the file id
    // "demo-audio-59". The id only decides whether a visible row owns the file, as the bytes are
    // the same for all; once a transcript is removed, its audio answers 404 too.
    const std::string fileID = file.chopped(4).toStdString();
    for (const json &row : visibleTranscripts())
        if (row.value("file_id", json()) == fileID) {
            // HEAD answers without a length: Qt's client waits for a body that never comes otherwise.
            if (request.method == "HEAD")
                return Reply::text(200, QByteArray(), "audio/ogg").withHeader("Accept-Ranges", "bytes");
            return rangedAudioReply(request, m_audio);
        }
    return Reply::json(404, {{"message", "Audio not found."}});
}

// Derives each row from its id by remainders, so the same `start` gives the same rows. Id 12, for
// example, is a starred upload titled "Design review 2", in the collection "Customers" and shared
// from the team workspace.
std::shared_ptr<DemoLibrary> DemoLibrary::demo(const QDateTime &start, Now now)
{
    constexpr int workshopID = 59;
    constexpr int workshopUtteranceCount = 3000;
    static const std::array<const char *, 10> topics = {
        "Weekly product sync", "Customer call: onboarding feedback", "Design review", "Hiring debrief",
        "Roadmap planning", "Support escalation", "Sales demo", "Research interview", "Sprint retrospective",
        "Budget review"};
    const json collections = json::array({
        {{"uuid", "demo-collection-customers"}, {"name", "Customers"}, {"icon", "fa-user-group"}, {"color", "blue"},
         {"sort_order", 1}},
        {{"uuid", "demo-collection-team"}, {"name", hostileCollectionName}, {"icon", "fa-star"}, {"color", "green"},
         {"sort_order", 2}, {"is_shared_with_workspace", true}, {"workspace_uuid", "demo-team-workspace"},
         {"workspace_type", "organization"}, {"workspace_name", "Demo Team"}},
        {{"uuid", "demo-collection-research"}, {"name", " Research "}, {"icon", "fa-flask"}, {"color", "purple"},
         {"sort_order", 3}},
    });
    const qint64 origin = start.toSecsSinceEpoch();
    const auto row = [&](int id, qint64 createdAt) {
        // The + binds tighter than the ?:, so id 13 gets a wholly empty headline with no number.
        // DemoOperations relies on that empty title for its failing summary.
        json transcript = {{"id", id},
                           {"uuid", "demo-transcript-" + std::to_string(id)},
                           {"file_id", "demo-audio-" + std::to_string(id)},
                           {"source", id % 6 == 0 ? "upload" : "desktop"},
                           {"headline", id == 13 ? std::string() : std::string(topics[size_t(id) % topics.size()]) +
                                                                      " " + std::to_string(id / 10 + 1)},
                           {"created_at", createdAt},
                           {"starred", id % 3 == 0}};
        json own = json::array();
        // Multiples of 7 are in no collection, which leaves 8 of the ids 1 to 60 without one.
        if (id % 7 != 0)
            own.push_back(collections[size_t(id) % collections.size()]);
        transcript["collections"] = own;
        // Every fourth row belongs to the organization workspace; DemoOperations reads
        // "workspace_type" to decide whether a deleted transcript goes to the trash.
        if (id % 4 == 0) {
            transcript["workspace_uuid"] = "demo-team-workspace";
            transcript["workspace_type"] = "organization";
            transcript["workspace_name"] = "Demo Team";
            transcript["owner_display_name"] = "Robin Lee";
            transcript["sharing_source"] = "workspace";
            transcript["role"] = "member";
        }
        return transcript;
    };
    json transcripts = json::array();
    // This row stands first from the beginning but stays hidden for 60 seconds, so it appears at
    // the top of the list without any insertion.
    json later = row(61, origin + 60);
    later["headline"] = "New recording: product launch debrief";
    later["available_after"] = origin + 60;
    transcripts.push_back(later);
    for (int id = 60; id >= 1; --id) {
        // Rows lie an hour apart: id 60 was created one hour before `start` and id 1 sixty hours
        // before, which keeps the array newest first.
        json transcript = row(id, origin - qint64(61 - id) * 3600);
        // A long personal recording, so the reader shows thousands of rows and seven speakers; its
        // utterances live in the row as a renamed one's do.
        if (id == workshopID)
            transcript["utterances"] = demoWorkshopUtterances(workshopUtteranceCount);
        if (id == hostileTranscriptID)
            transcript["headline"] = hostileTranscriptTitle;
        transcripts.push_back(std::move(transcript));
    }
    // makeDemoAudio() waits for ffmpeg, so building the demo can block until that finishes or its
    // time limit passes.
    return std::make_shared<DemoLibrary>(std::move(transcripts), collections, 20, makeDemoAudio(), std::move(now));
}

QByteArray makeDemoAudio(int seconds)
{
    // The folder is deleted when the function returns, so the recording is read into memory first.
    // Declared before the process and the file, it is also destroyed after both.
    QTemporaryDir folder;
    if (!folder.isValid())
        return {};
    const QString output = folder.filePath(QStringLiteral("demo.ogg"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=440:duration=") + QString::number(seconds), QStringLiteral("-c:a"),
                  QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("24k"), QStringLiteral("-y"),
                  output});
    // waitForFinished() is false when ffmpeg could not start or still runs after 60 seconds. The
    // exit code means something only after a normal exit, so the exit status is checked before it.
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
        return {};
    QFile file(output);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void serveWrapped(StandinServer &server, const HandlerWrap &wrap, const QByteArray &method, const QByteArray &pattern,
                  StandinServer::Handler handler)
{
    server.on(method, pattern, wrap ? wrap(std::move(handler)) : std::move(handler));
}

void installLibraryRoutes(StandinServer &server, std::shared_ptr<DemoLibrary> library, const HandlerWrap &wrap)
{
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    // Each handler holds the library by shared pointer, which keeps it alive as long as any of
    // them exists.
    serve("GET", "/v1/transcript/list/", [library](const RecordedRequest &r) { return library->listReply(r); });
    serve("GET", "/v1/collections", [library](const RecordedRequest &) { return library->collectionsReply(); });
    serve("GET", "/v1/search", [library](const RecordedRequest &r) { return library->searchReply(r); });
    serve("GET", "/v1/transcript/{id}", [library](const RecordedRequest &r) { return library->detailReply(r); });
    // HEAD and GET share one handler, and audioReply() tells them apart by the request's method.
    serve("HEAD", "/audio/{file}", [library](const RecordedRequest &r) { return library->audioReply(r); });
    serve("GET", "/audio/{file}", [library](const RecordedRequest &r) { return library->audioReply(r); });
}

std::shared_ptr<DemoSorting> installDemoLibrary(StandinServer &server, const QDateTime &start)
{
    const HandlerWrap signedIn = [&server](StandinServer::Handler handler) {
        return requireSignIn(server.oauth(), handler);
    };
    // The library keeps the real clock here, so a `start` more than a minute in the past shows the
    // late transcript at once.
    const std::shared_ptr<DemoLibrary> library = DemoLibrary::demo(start);
    installLibraryRoutes(server, library, signedIn);
    const auto operations = std::make_shared<DemoOperations>(library);
    installOperationRoutes(server, operations, signedIn);
    // The base URL is asked for when the function is called, not now. The function holds the
    // server by reference, so the server must outlive the exports.
    installExportRoutes(server,
                        std::make_shared<DemoExports>(libraryExportContent(library),
                                                      [&server] { return server.baseUrl().toString().toUtf8(); }),
                        [operations](const RecordedRequest &r) { return operations->jobReply(r); }, signedIn);
    // A recording sent in the demo joins this library once it is processed.
    installUploadRoutes(server, std::make_shared<DemoUploads>([library](const nlohmann::json &row) { library->addTranscript(row); }),
                        signedIn);
    const auto collections = std::make_shared<DemoCollections>(library);
    installCollectionRoutes(server, collections, signedIn);
    installDemoCalendarRecordings(server, library, signedIn);
    // Sorting gets the same DemoCollections object as the collection routes, so both work on the
    // same state.
    const auto sorting = std::make_shared<DemoSorting>(library, collections);
    installSortingRoutes(server, sorting, signedIn);
    return sorting;
}

} // namespace quendel::standin
