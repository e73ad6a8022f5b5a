// The demo's transcript operations answer as the service does: each answer decodes into the record
// the application reads, jobs run to their outcome, and every edit shows in the library afterwards.

#include "httpfetch.h"

#include "api/json/jsonparser.h"
#include "api/models/speakerrenameresponse.h"
#include "api/models/summaryresponse.h"
#include "api/models/transcriptactionresponse.h"
#include "api/models/transcriptactionresult.h"
#include "api/models/transcriptcollectionassignmentresponse.h"
#include "api/models/translationresponse.h"
#include "standin/demooperations.h"
#include "standin/standinserver.h"

#include <QNetworkAccessManager>
#include <functional>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using json = nlohmann::json;
using quendel::test::encodedUrl;
using quendel::test::fetch;

namespace {

// Given to DemoOperations and used again by runJob, so both sides agree: with 2, the third poll
// brings the outcome.
constexpr int runningPolls = 2;

// Keeps the raw bytes because the tests decode them into the application's own records; document()
// parses them afresh for checks on single fields.
struct Answer {
    int status = 0;
    QByteArray body;
    json document() const { return json::parse(body.toStdString(), nullptr, false); }
};

// Every test starts from the same three transcripts and two collections on a fresh server. Tests
// mostly observe edits through the library's HTTP routes, so they cover both the operation and
// what a later reader sees.
class DemoOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const json customers = {{"uuid", "c-customers"}, {"name", "Customers"}};
        const json research = {{"uuid", "c-research"}, {"name", "Research"}};
        // Each row sets up one condition: t-personal starts in Customers, t-team belongs to an
        // organization, which changes how deletion answers, and t-short has a blank headline,
        // which makes its outputs fail. The rows name no utterances, yet t-personal's detail lists
        // three, spoken by Speaker A, Speaker B and Speaker A.
        const json rows = json::array({
            {{"id", 1}, {"uuid", "t-personal"}, {"headline", "Weekly sync"}, {"collections", {customers}}},
            {{"id", 2}, {"uuid", "t-team"}, {"headline", "Team review"}, {"collections", json::array()},
             {"workspace_type", "organization"}},
            {{"id", 3}, {"uuid", "t-short"}, {"headline", " "}, {"collections", json::array()}},
        });
        library = std::make_shared<DemoLibrary>(rows, json::array({customers, research}), 20, QByteArray("OggS"));
        installLibraryRoutes(server, library);
        // The operations edit the very library the routes above serve, which is why a change shows
        // in the next list or detail request.
        installOperationRoutes(server, std::make_shared<DemoOperations>(library, runningPolls));
        ASSERT_TRUE(server.listen());
    }

    // A null body sends an empty request. The path may carry a query that is already
    // percent-encoded.
    Answer call(const QByteArray &method, const QByteArray &pathAndQuery, const json &body = nullptr)
    {
        const auto result = fetch(network, method, encodedUrl(server.baseUrl(), pathAndQuery),
                                  body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()),
                                  {{"Content-Type", "application/json"}});
        return {result.status, result.body};
    }

    /// Starts a job with `method` `path` and polls it: `runningPolls` times still running, then the outcome.
    Answer runJob(const QByteArray &method, const QByteArray &path, const json &body = nullptr)
    {
        const Answer started = call(method, path, body);
        EXPECT_EQ(started.status, 200) << path.constData() << started.body.constData();
        const json first = started.document();
        // The job's state is in the body's code, 201 for started and 202 for running, while the
        // HTTP status stays 200 for both.
        EXPECT_EQ(first.value("code", 0), 201) << path.constData();
        const std::string jobID = first.value("job_id", "");
        EXPECT_FALSE(jobID.empty());
        for (int poll = 0; poll < runningPolls; ++poll) {
            const Answer running = call("GET", QByteArray("/v1/job/") + jobID.c_str());
            EXPECT_EQ(running.status, 200);
            EXPECT_EQ(running.document().value("code", 0), 202) << path.constData() << " poll " << poll;
        }
        // The outcome is returned unchecked, because some callers expect 200 and others a failed
        // job with 500.
        return call("GET", QByteArray("/v1/job/") + jobID.c_str());
    }

    // Gives a null value when the answer has no transcript field.
    json detail(const QByteArray &uuid) { return call("GET", "/v1/transcript/" + uuid).document().value("transcript", json()); }

    // Returns null for a transcript that is not listed; the check for removed transcripts relies
    // on that.
    json listedRow(const std::string &uuid)
    {
        const json list = call("GET", "/v1/transcript/list/").document();
        for (const json &row : list.value("transcripts", json::array()))
            if (row.value("uuid", "") == uuid)
                return row;
        return nullptr;
    }

    StandinServer server;
    QNetworkAccessManager network;
    std::shared_ptr<DemoLibrary> library;
};

// Looks for plain substrings in any order. Marks beyond the listed ones do not matter, and an
// empty list is always satisfied.
bool hasMarkdownOf(const QString &text, const QStringList &marks)
{
    for (const QString &mark : marks)
        if (!text.contains(mark))
            return false;
    return true;
}

TEST_F(DemoOperationsTest, SummaryAndAIOutputsRunAsJobsToMarkdown)
{
    // The list and quote marks begin with a newline, so a dash or angle bracket in the middle of a
    // line does not count, and neither does one on the very first line.
    const QString heading = QStringLiteral("#"), list = QStringLiteral("\n- "), table = QStringLiteral("|---|"),
                  code = QStringLiteral("```"), quote = QStringLiteral("\n> ");
    // Each path is the last segment of the request, and its marks are the Markdown that this
    // output must contain at least.
    const struct {
        QByteArray path;
        QStringList marks;
    } cases[] = {
        {"summary", {heading, list, table, code, quote}},
        {"notes", {heading, QStringLiteral("1. "), quote}},
        {"follow_up", {list, quote}},
        {"outline", {heading, QStringLiteral("\n  - ")}},
        {"action_items", {heading, table, code}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.constData());
        const Answer done = runJob("GET", "/v1/transcript/t-personal/" + c.path);
        ASSERT_EQ(done.status, 200);
        // Both records the application reads a finished job as.
        const auto summary = decodeJson<SummaryResponse>(done.body);
        const auto output = decodeJson<TranscriptActionResponse>(done.body);
        EXPECT_EQ(summary.code, 200);
        // Both records have to take the text from the same answer, so a field that only one of
        // them knows would show up here.
        EXPECT_EQ(output.text, summary.text);
        // A missing text becomes an empty string, which contains none of the marks and so fails.
        EXPECT_TRUE(hasMarkdownOf(summary.text.value_or(QString()), c.marks)) << qPrintable(*summary.text);
    }
}

TEST_F(DemoOperationsTest, OutputsOfAnUntitledRecordingFailAndBadRequestsAreRefused)
{
    // The start is accepted and the job reports itself as running; only the final poll reveals the
    // failure. That is why these go through runJob, unlike the requests below, which are refused
    // at once.
    for (const QByteArray path : {"/v1/transcript/t-short/summary", "/v1/transcript/t-short/notes"}) {
        const Answer failed = runJob("GET", path);
        // Unlike the running state, a failed job also sets the HTTP status, and isFailedJob is
        // handed that same 500.
        EXPECT_EQ(failed.status, 500) << path.constData();
        const auto answer = decodeJson<SpeakerRenameResponse>(failed.body);
        EXPECT_TRUE(answer.isFailedJob(500));
        EXPECT_FALSE(answer.description.value_or(QString()).isEmpty());
    }
    // No job is started for any of these. An unknown transcript or job gives 404. A translation
    // gives 400 when its language is missing or blank, where %20 is an encoded space, or when its
    // type is unknown.
    const struct {
        QByteArray method;
        QByteArray path;
        int status;
    } refused[] = {
        {"GET", "/v1/transcript/missing/summary", 404},
        {"GET", "/v1/transcript/missing/outline", 404},
        {"GET", "/v1/transcript/t-personal/translate", 400},
        {"GET", "/v1/transcript/t-personal/translate?language=%20", 400},
        {"GET", "/v1/transcript/t-personal/translate?language=de&type=poem", 400},
        {"GET", "/v1/job/never-started", 404},
    };
    for (const auto &r : refused)
        EXPECT_EQ(call(r.method, r.path).status, r.status) << r.path.constData();
}

TEST_F(DemoOperationsTest, TranslationsComeInTheRequestedLanguageAndType)
{
    // The type is the one named in the query, or nullopt when the query names none. It is passed
    // on to displayText, which then reads the answer in the form that was asked for.
    const struct {
        QByteArray query;
        std::optional<TranscriptTranslationType> type;
        // Only a part of the translated text; where it contains "Weekly sync", the transcript's
        // headline has to be carried over untranslated.
        QString expected;
    } cases[] = {
        {"language=de", std::nullopt, QStringLiteral("Gehen wir Weekly sync durch.")},
        {"language=fr&type=formatted", TranscriptTranslationType::Formatted,
         QStringLiteral("**Speaker A:** Merci d'être là. Passons en revue Weekly sync.")},
        {"language=es&type=utterances", TranscriptTranslationType::Utterances,
         QStringLiteral("Speaker B: Con gusto.")},
        // A language without a phrase book still answers, each text marked with its code.
        {"language=ja", std::nullopt, QStringLiteral("[ja] Thanks for joining.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.constData());
        const Answer done = runJob("GET", "/v1/transcript/t-personal/translate?" + c.query);
        ASSERT_EQ(done.status, 200);
        const auto translation = decodeJson<TranslationResponse>(done.body);
        EXPECT_EQ(translation.code, 200);
        EXPECT_TRUE(translation.displayText(c.type).value_or(QString()).contains(c.expected))
            << done.body.constData();
    }
    // The utterances type arrives as a JSON text, as the service sends it.
    const auto utterances = decodeJson<TranslationResponse>(
        runJob("GET", "/v1/transcript/t-personal/translate?language=de&type=utterances").body);
    const QList<TranscriptUtterance> decoded = decodeUtterancesFromOptionalJSONText(utterances.utterancesRaw);
    // Stops the test here on a wrong count, since the next line reads the second element.
    ASSERT_EQ(decoded.size(), 3);
    EXPECT_EQ(decoded[1].speaker, QStringLiteral("Speaker B"));
}

// The cases run in order on one library, so each starts from what the previous one left.
// t-personal has to be deleted last, because the earlier effects read its row from the list.
TEST_F(DemoOperationsTest, ActionsChangeTheLibrary)
{
    // Each of these helpers returns a check that is built with the table but run only after its
    // case's request, so it sees the library as it is at that moment.
    const auto headlineIs = [this](const char *title) {
        return [this, title] { return listedRow("t-personal").value("headline", "") == title; };
    };
    const auto starredIs = [this](bool starred) {
        // The fallback is the opposite of the expected value, so a row without the field fails:
        // when true is expected, a missing field reads as false.
        return [this, starred] { return listedRow("t-personal").value("starred", !starred) == starred; };
    };
    const auto gone = [this](const char *uuid) {
        // A removed transcript must be absent from the list and also answer 404 when asked for by
        // its own address.
        return [this, uuid] { return listedRow(uuid).is_null() && call("GET", QByteArray("/v1/transcript/") + uuid).status == 404; };
    };
    const struct {
        const char *name;
        QByteArray uuid;
        json body;
        // For a refused request the effect describes the earlier state, such as "New title"
        // surviving the blank rename.
        int status;
        bool removed;
        // Only a deletion in the team workspace is trashed. Archiving and deleting a personal
        // transcript remove it as well, but without a trash period.
        bool trashed;
        std::function<bool()> effect;
    } cases[] = {
        {"rename trims", "t-personal", {{"action", "rename"}, {"headline", " New title "}}, 200, false, false,
         headlineIs("New title")},
        {"blank rename", "t-personal", {{"action", "rename"}, {"headline", "   "}}, 400, false, false,
         headlineIs("New title")},
        {"star", "t-personal", {{"action", "star"}}, 200, false, false, starredIs(true)},
        {"unstar", "t-personal", {{"action", "unstar"}}, 200, false, false, starredIs(false)},
        {"unknown action", "t-personal", {{"action", "shred"}}, 400, false, false, starredIs(false)},
        {"unknown transcript", "missing", {{"action", "star"}}, 404, false, false, starredIs(false)},
        {"archive", "t-short", {{"action", "archive"}}, 200, true, false, gone("t-short")},
        {"delete in a team workspace", "t-team", {{"action", "delete"}}, 200, true, true, gone("t-team")},
        {"delete a personal one", "t-personal", {{"action", "delete"}}, 200, true, false, gone("t-personal")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = call("POST", "/v1/transcript/" + c.uuid + "/action", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body.constData();
        // A refusal carries no action result, so only its status and the unchanged library are
        // checked.
        if (c.status == 200) {
            const auto result = decodeJson<TranscriptActionResult>(answer.body);
            EXPECT_EQ(result.removed, c.removed);
            EXPECT_EQ(result.trashed, c.trashed);
            if (c.trashed) {
                // The trash period is 30 × 24 × 3600 = 2592000 seconds. With both fallbacks at 0,
                // an answer that lacks the two times gives a difference of 0 and fails.
                EXPECT_EQ(answer.document().value("purge_after", 0LL) - answer.document().value("deleted_at", 0LL),
                          30LL * 24 * 3600);
            }
        }
        EXPECT_TRUE(c.effect());
    }
}

TEST_F(DemoOperationsTest, CollectionChangesShowInTheTranscriptAndTheCounts)
{
    // Asks the server for the transcript each time, so it returns the stored collections in their
    // stored order.
    const auto held = [this] {
        QStringList uuids;
        const json transcript = detail("t-personal");
        for (const json &collection : transcript.value("collections", json::array()))
            uuids.append(QString::fromStdString(collection.value("uuid", "")));
        return uuids;
    };
    // Every case continues from the previous one's list: Customers, then Customers and Research,
    // then Research alone after the removal, then Customers after the replacement. A refused case
    // repeats the list before it.
    const struct {
        const char *name;
        json body;
        int status;
        QStringList after;
    } cases[] = {
        {"add", {{"collection_uuid", "c-research"}, {"operation", "add"}}, 200,
         {QStringLiteral("c-customers"), QStringLiteral("c-research")}},
        {"add again keeps one", {{"collection_uuid", "c-research"}, {"operation", "add"}}, 200,
         {QStringLiteral("c-customers"), QStringLiteral("c-research")}},
        {"remove", {{"collection_uuid", "c-customers"}, {"operation", "remove"}}, 200, {QStringLiteral("c-research")}},
        {"replace", {{"collection_uuid", "c-customers"}, {"operation", "replace"}}, 200,
         {QStringLiteral("c-customers")}},
        {"unknown collection", {{"collection_uuid", "c-none"}, {"operation", "add"}}, 404,
         {QStringLiteral("c-customers")}},
        {"add without a collection", {{"operation", "add"}}, 400, {QStringLiteral("c-customers")}},
        {"unknown operation", {{"collection_uuid", "c-research"}, {"operation", "move"}}, 400,
         {QStringLiteral("c-customers")}},
        {"replace with none", {{"operation", "replace"}}, 200, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = call("POST", "/api/transcript/t-personal/collections", c.body);
        ASSERT_EQ(answer.status, c.status) << answer.body.constData();
        if (c.status == 200) {
            // The same list is compared twice, once as the answer reports it and once as the
            // library holds it, and the order counts both times.
            QStringList answered;
            for (const TranscriptCollection &collection :
                 decodeJson<TranscriptCollectionAssignmentResponse>(answer.body).collections)
                answered.append(collection.uuid);
            EXPECT_EQ(answered, c.after);
        }
        EXPECT_EQ(held(), c.after);
    }
    EXPECT_EQ(call("POST", "/api/transcript/missing/collections", {{"operation", "replace"}}).status, 404);

    // The loop has left t-personal in no collection, so this one assignment makes the count 1 for
    // Research and 0 for Customers.
    call("POST", "/api/transcript/t-team/collections", {{"collection_uuid", "c-research"}, {"operation", "add"}});
    const json collections = call("GET", "/v1/collections").document();
    // The fallback of -1 matches neither expected count, so a missing count fails instead of
    // passing as an empty collection.
    for (const json &collection : collections.value("collections", json::array()))
        EXPECT_EQ(collection.value("transcripts_count", -1), collection["uuid"] == "c-research" ? 1 : 0);
}

TEST_F(DemoOperationsTest, ASpeakerChangeAppliesWhenItsJobCompletes)
{
    const auto speakers = [this] {
        QStringList names;
        const json transcript = detail("t-personal");
        for (const json &utterance : transcript.value("utterances", json::array()))
            names.append(QString::fromStdString(utterance.value("speaker", "")));
        return names;
    };
    // Without an utterance_index the change covers every utterance of Speaker A, and the spaces
    // around the new name are trimmed before it is stored.
    const json everywhere = {{"transcript", "t-personal"}, {"speaker", "Speaker A"}, {"new_speaker", " Robin "}};
    // The job is stepped by hand instead of through runJob, so that the names can be read while it
    // is still running.
    const Answer started = call("POST", "/v1/utterances", everywhere);
    const auto submitted = decodeJson<SpeakerRenameResponse>(started.body);
    ASSERT_EQ(submitted.code, 201);
    const QByteArray job = "/v1/job/" + submitted.jobId.value_or(QString()).toUtf8();
    EXPECT_EQ(decodeJson<SpeakerRenameResponse>(call("GET", job).body).code, 202);
    EXPECT_EQ(speakers(), QStringList({QStringLiteral("Speaker A"), QStringLiteral("Speaker B"), QStringLiteral("Speaker A")}));
    // The second running poll; the one on the next line is the third and applies the change.
    call("GET", job);
    const auto completed = decodeJson<SpeakerRenameResponse>(call("GET", job).body);
    EXPECT_EQ(completed.code, 200);
    EXPECT_EQ(completed.status, QStringLiteral("completed"));
    EXPECT_EQ(speakers(), QStringList({QStringLiteral("Robin"), QStringLiteral("Speaker B"), QStringLiteral("Robin")}));

    // One utterance only, and a translation read afterwards carries the new name.
    runJob("POST", "/v1/utterances",
           {{"transcript", "t-personal"}, {"speaker", "Speaker B"}, {"new_speaker", "Sam"}, {"utterance_index", 1}});
    EXPECT_EQ(speakers(), QStringList({QStringLiteral("Robin"), QStringLiteral("Sam"), QStringLiteral("Robin")}));
    // The utterance_index counts from 0, so 1 meant the second utterance. This translation is
    // started after that job finished and therefore has to show Sam.
    const auto translation = decodeJson<TranslationResponse>(
        runJob("GET", "/v1/transcript/t-personal/translate?language=de&type=utterances").body);
    EXPECT_TRUE(translation.utteranceText().value_or(QString()).contains(QStringLiteral("Sam: Gern.")));

    // These are refused on submission. Index 1 now belongs to Sam, so asking to rename Robin there
    // finds no matching utterance and gives 404, while a blank name gives 400.
    const struct {
        const char *name;
        json body;
        int status;
    } refused[] = {
        {"blank new name", {{"transcript", "t-personal"}, {"speaker", "Robin"}, {"new_speaker", " "}}, 400},
        {"unknown speaker", {{"transcript", "t-personal"}, {"speaker", "Nobody"}, {"new_speaker", "X"}}, 404},
        {"index of another speaker",
         {{"transcript", "t-personal"}, {"speaker", "Robin"}, {"new_speaker", "X"}, {"utterance_index", 1}}, 404},
        {"unknown transcript", {{"transcript", "missing"}, {"speaker", "Robin"}, {"new_speaker", "X"}}, 404},
    };
    for (const auto &r : refused)
        EXPECT_EQ(call("POST", "/v1/utterances", r.body).status, r.status) << r.name;
    // The refused requests must leave the names as the two completed jobs set them.
    EXPECT_EQ(speakers(), QStringList({QStringLiteral("Robin"), QStringLiteral("Sam"), QStringLiteral("Robin")}));
}

TEST_F(DemoOperationsTest, RatingsAreCheckedLikeTheServiceDoes)
{
    const json valid = {{"transcript_uuid", "t-personal"}, {"type", "summary"}, {"rate", "like"}, {"feedback_type", "like"}};
    // Copies the valid rating and changes or adds a single field, so each refusal has exactly one
    // cause.
    const auto with = [&valid](const char *key, const json &value) {
        json body = valid;
        body[key] = value;
        return body;
    };
    // Feedback text is optional but has to be a string, the type must not be blank, and
    // feedback_type must repeat the rate: "like" with "dislike" gives 400. An unknown transcript
    // in an otherwise valid rating gives 404.
    const struct {
        const char *name;
        json body;
        int status;
    } cases[] = {
        {"like", valid, 200},
        {"dislike with feedback",
         {{"transcript_uuid", "t-personal"}, {"type", "notes"}, {"rate", "dislike"}, {"feedback_type", "dislike"},
          {"feedback", "Too long"}},
         200},
        {"feedback that is no text", with("feedback", 3), 400},
        {"unknown rating", with("rate", "meh"), 400},
        {"feedback type differs", with("feedback_type", "dislike"), 400},
        {"nothing rated", with("type", " "), 400},
        {"unknown transcript", with("transcript_uuid", "missing"), 404},
    };
    for (const auto &c : cases)
        EXPECT_EQ(call("POST", "/v1/rate", c.body).status, c.status) << c.name;
}

} // namespace
