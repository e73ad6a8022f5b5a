/*
 * Answers the requests that edit a transcript or generate something from it, using the shared
 * DemoLibrary. Summaries, translations, AI outputs and speaker renames start a job in m_jobs,
 * whose outcome the client fetches by polling jobReply(); actions, ratings and collection changes
 * are answered at once. Handlers first look the transcript up with detail(), which returns a copy,
 * and edit the library through update() or remove(), which find the row again by its uuid.
 * Generated text is worked out when the job starts, so a later change of title does not alter a
 * running job.
 */
#include "standin/demooperations.h"

#include "standin/demooutputs.h"

#include <QDateTime>

namespace quendel::standin {

namespace {

using json = nlohmann::json;

constexpr qint64 trashDays = 30;

Reply failure(int status, const std::string &message)
{
    return Reply::json(status, {{"message", message}});
}

Reply transcriptNotFound()
{
    return failure(404, "Transcript not found.");
}

/// The string at `key` of `body`, when `body` is an object holding one there.
std::optional<std::string> stringAt(const json &body, const char *key)
{
    // The order matters: on a const json, [] with a missing key is undefined behaviour, so
    // contains() has to come first.
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return std::nullopt;
    return body[key].get<std::string>();
}

std::string trimmed(const std::string &text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string transcriptID(const RecordedRequest &request)
{
    return request.pathParams.value(QStringLiteral("id")).toStdString();
}

// A missing, null or non-text headline counts as an empty title.
std::string headline(const json &transcript)
{
    const json &title = transcript.value("headline", json());
    return title.is_string() ? title.get<std::string>() : std::string();
}

/// A recording without a title is the demo's one that is too short for generated outputs.
json generatedOutcome(const json &transcript, std::string markdown)
{
    // In the demo library this is id 13. Starting the job still succeeds; the code 500 inside the
    // outcome becomes the HTTP status once the polls reach it.
    if (trimmed(headline(transcript)).empty())
        return {{"code", 500}, {"status", "failed"}, {"description", "This recording is too short to summarize."}};
    return {{"code", 200}, {"status", "completed"}, {"text", std::move(markdown)}};
}

} // namespace

DemoOperations::DemoOperations(std::shared_ptr<DemoLibrary> library, int runningPolls)
    : m_library(std::move(library))
    , m_jobs(runningPolls)
{
}

Reply DemoOperations::summaryReply(const RecordedRequest &request)
{
    const std::optional<json> transcript = m_library->detail(transcriptID(request));
    if (!transcript)
        return transcriptNotFound();
    return m_jobs.start(generatedOutcome(*transcript, demoSummaryMarkdown(headline(*transcript))));
}

Reply DemoOperations::translationReply(const RecordedRequest &request)
{
    const std::optional<json> transcript = m_library->detail(transcriptID(request));
    if (!transcript)
        return transcriptNotFound();
    const QString language = request.queryValue(QStringLiteral("language")).trimmed();
    if (language.isEmpty())
        return failure(400, "Choose a language.");
    const json utterances = demoTranslatedUtterances((*transcript)["utterances"], headline(*transcript), language);
    std::string text;
    for (const json &utterance : utterances)
        text.append(text.empty() ? "" : " ").append(utterance.value("text", std::string()));

    // The outcome is built here rather than by generatedOutcome(), so a recording without a title
    // can still be translated.
    json outcome = {{"code", 200}, {"status", "completed"}, {"language", language.toStdString()}};
    const QString type = request.queryValue(QStringLiteral("type"));
    if (type == QStringLiteral("utterances")) {
        outcome["type"] = "utterances";
        // The service sends the utterances as a JSON text.
        outcome["utterances"] = utterances.dump();
    } else if (type == QStringLiteral("formatted")) {
        outcome["type"] = "formatted";
        outcome["text"] = text;
        // The heading joins title and language, for example "Design review 2 (de)" for the
        // language "de".
        outcome["formatted_text"] =
            demoFormattedTranscript(utterances, headline(*transcript) + " (" + language.toStdString() + ")");
    } else if (type.isEmpty()) {
        outcome["text"] = text;
    } else {
        // The type is checked before start() is called, so a refused request leaves no job behind.
        return failure(400, "Unknown translation type.");
    }
    return m_jobs.start(std::move(outcome));
}

Reply DemoOperations::aiOutputReply(const RecordedRequest &request, const std::string &action)
{
    const std::optional<json> transcript = m_library->detail(transcriptID(request));
    if (!transcript)
        return transcriptNotFound();
    return m_jobs.start(generatedOutcome(*transcript, demoAIOutputMarkdown(action, headline(*transcript))));
}

Reply DemoOperations::jobReply(const RecordedRequest &request)
{
    return m_jobs.pollReply(request.pathParams.value(QStringLiteral("id")));
}

Reply DemoOperations::actionReply(const RecordedRequest &request)
{
    const std::string uuid = transcriptID(request);
    // This copy from before the change is still needed after remove(), to read the workspace of
    // the deleted row.
    const std::optional<json> transcript = m_library->detail(uuid);
    if (!transcript)
        return transcriptNotFound();
    const json body = request.jsonBody();
    // A missing or non-text action becomes empty and ends in the "Unknown action." reply.
    const std::string action = stringAt(body, "action").value_or(std::string());
    // Rename and star keep both flags false; archive sets "removed" alone, and delete may set
    // both.
    json result = {{"removed", false}, {"trashed", false}, {"transcript_uuid", uuid}};

    if (action == "rename") {
        const std::string title = trimmed(stringAt(body, "headline").value_or(std::string()));
        if (title.empty())
            return failure(400, "Headline cannot be empty.");
        // detail() makes the summary and chat from the title, and the utterances too while the row
        // stores none, so a rename changes these as well.
        m_library->update(uuid, [&title](json &row) { row["headline"] = title; });
    } else if (action == "star" || action == "unstar") {
        m_library->update(uuid, [starred = action == "star"](json &row) { row["starred"] = starred; });
    } else if (action == "archive") {
        m_library->remove(uuid);
        result["removed"] = true;
    } else if (action == "delete") {
        m_library->remove(uuid);
        result["removed"] = true;
        // A team workspace keeps deleted transcripts in its trash; a personal one deletes them.
        if (transcript->value("workspace_type", "") == "organization") {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            result["trashed"] = true;
            result["deleted_at"] = now;
            // Both times are in seconds; 30 days add 2,592,000.
            result["purge_after"] = now + trashDays * 24 * 3600;
        }
    } else {
        return failure(400, "Unknown action.");
    }
    return Reply::json(200, result);
}

Reply DemoOperations::speakerRenameReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::string uuid = stringAt(body, "transcript").value_or(std::string());
    const std::optional<json> transcript = m_library->detail(uuid);
    if (!transcript)
        return transcriptNotFound();
    const std::string speaker = stringAt(body, "speaker").value_or(std::string());
    const std::string newSpeaker = trimmed(stringAt(body, "new_speaker").value_or(std::string()));
    if (newSpeaker.empty())
        return failure(400, "Speaker name cannot be empty.");
    // Without an index, every utterance of the speaker is renamed; with one, only that utterance,
    // and only if the speaker matches. For speakers A, B, A and a rename of A, no index changes 0
    // and 2, index 2 changes the last one, and index 1 gives 404.
    const json index = body.value("utterance_index", json());
    if (!index.is_null() && !index.is_number_integer())
        return failure(400, "Invalid utterance index.");

    // The edit is made on a copy, so the library shows the old name until the job's outcome is
    // served.
    json utterances = (*transcript)["utterances"];
    bool found = false;
    for (size_t at = 0; at < utterances.size(); ++at) {
        if (utterances[at].value("speaker", "") != speaker)
            continue;
        if (!index.is_null() && index.get<long long>() != static_cast<long long>(at))
            continue;
        utterances[at]["speaker"] = newSpeaker;
        found = true;
    }
    if (!found)
        return failure(404, "Speaker not found.");
    // The service applies the change when its job completes.
    return m_jobs.start({{"code", 200}, {"status", "completed"}}, [library = m_library, uuid, utterances] {
        // Writes the whole list prepared at the request, and from then on detail() uses it instead
        // of deriving utterances from the title. If the transcript was removed meanwhile, update()
        // finds no row and nothing changes.
        library->update(uuid, [&utterances](json &row) { row["utterances"] = utterances; });
    });
}

Reply DemoOperations::rateReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    const std::optional<std::string> rate = stringAt(body, "rate");
    if (!rate || (*rate != "like" && *rate != "dislike"))
        return failure(400, "Rate must be like or dislike.");
    // Compares two optionals, so a missing "feedback_type" differs from the rating and is refused
    // too.
    if (stringAt(body, "feedback_type") != rate)
        return failure(400, "Feedback type must match the rating.");
    if (trimmed(stringAt(body, "type").value_or(std::string())).empty())
        return failure(400, "Choose what is rated.");
    // The body is known to be an object by now, since a rating was read from it. Feedback may be
    // left out, but not sent as null or a number.
    if (body.contains("feedback") && !body["feedback"].is_string())
        return failure(400, "Feedback must be text.");
    if (!m_library->detail(stringAt(body, "transcript_uuid").value_or(std::string())))
        return transcriptNotFound();
    // The rating is checked but not stored, so the library stays as it was.
    return Reply::json(200, json::object());
}

Reply DemoOperations::collectionAssignmentReply(const RecordedRequest &request)
{
    const std::string uuid = transcriptID(request);
    if (!m_library->detail(uuid))
        return transcriptNotFound();
    const json body = request.jsonBody();
    const std::string operation = stringAt(body, "operation").value_or(std::string());
    const std::optional<std::string> collectionUUID = stringAt(body, "collection_uuid");
    if (operation != "add" && operation != "remove" && operation != "replace")
        return failure(400, "Unknown operation.");
    std::optional<json> collection;
    // The collection is fetched before update(), because collection() takes the mutex that
    // update() holds while its change runs. Only "replace" may come without a collection, and it
    // then clears them all.
    if (collectionUUID) {
        collection = m_library->collection(*collectionUUID);
        if (!collection)
            return failure(404, "Collection not found.");
    } else if (operation != "replace") {
        return failure(400, "Choose a collection.");
    }

    json collections;
    m_library->update(uuid, [&](json &row) {
        json kept = json::array();
        // Leaving out the named collection first means that "add" cannot list it twice. From [A,
        // B], adding A gives [B, A], removing A gives [B], replacing with A gives [A], and
        // replacing with none gives []. Reading *collectionUUID is valid here, as the other
        // operations were refused without one.
        if (operation != "replace") {
            for (const json &held : row.value("collections", json::array()))
                if (held.value("uuid", "") != *collectionUUID)
                    kept.push_back(held);
        }
        if (collection && operation != "remove")
            kept.push_back(*collection);
        row["collections"] = kept;
        collections = kept;
    });
    return Reply::json(200, {{"code", 200}, {"collections", collections}});
}

void installOperationRoutes(StandinServer &server, std::shared_ptr<DemoOperations> operations, const HandlerWrap &wrap)
{
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    serve("GET", "/v1/transcript/{id}/summary", [operations](const RecordedRequest &r) { return operations->summaryReply(r); });
    serve("GET", "/v1/transcript/{id}/translate",
          [operations](const RecordedRequest &r) { return operations->translationReply(r); });
    // Each route keeps its own copy of the action name, which aiOutputReply() receives as its
    // argument instead of reading it from the path.
    for (const char *action : {"notes", "follow_up", "outline", "action_items"}) {
        serve("GET", QByteArray("/v1/transcript/{id}/") + action,
              [operations, action = std::string(action)](const RecordedRequest &r) {
                  return operations->aiOutputReply(r, action);
              });
    }
    serve("GET", "/v1/job/{id}", [operations](const RecordedRequest &r) { return operations->jobReply(r); });
    serve("POST", "/v1/transcript/{id}/action", [operations](const RecordedRequest &r) { return operations->actionReply(r); });
    serve("POST", "/v1/utterances", [operations](const RecordedRequest &r) { return operations->speakerRenameReply(r); });
    serve("POST", "/v1/rate", [operations](const RecordedRequest &r) { return operations->rateReply(r); });
    serve("POST", "/api/transcript/{id}/collections",
          [operations](const RecordedRequest &r) { return operations->collectionAssignmentReply(r); });
}

} // namespace quendel::standin
