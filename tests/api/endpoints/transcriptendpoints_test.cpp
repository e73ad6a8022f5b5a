#include "api/apierror.h"
#include "api/endpoints/transcriptendpoints.h"
#include "endpointtestsupport.h"
#include "standin/gate.h"

using namespace quendel;
using namespace quendel::standin;
using namespace quendel::test;

namespace {

// Names the suite and serves as the base of the parameterised fixture below. The server, client,
// context and log come from the shared fixture.
class TranscriptEndpointsTest : public EndpointTest {};

TEST_F(TranscriptEndpointsTest, ListQueryHoldsOnlyWhatIsGiven)
{
    server.on("GET", "/v1/transcript/list/", Reply::json(200, {{"transcripts", nlohmann::json::array()}}));

    // An empty cursor counts as none, so the target has no query, not even a bare question mark.
    await(fetchTranscriptList(*client, std::nullopt, QStringLiteral(""), std::nullopt));
    EXPECT_EQ(server.lastRequest().target, QByteArray("/v1/transcript/list/"));
    EXPECT_EQ(lastWorkspaceHeader(), QByteArray("team-1"));

    // An empty collection is dropped in the same way, leaving the direction as the sole item.
    await(fetchTranscriptList(*client, QStringLiteral(""), std::nullopt, TranscriptListDirection::Ascending));
    EXPECT_EQ(server.lastRequest().target, QByteArray("/v1/transcript/list/?cursor_direction=ASC"));

    await(fetchTranscriptList(*client, QStringLiteral("c 1"), QStringLiteral("t9"), TranscriptListDirection::Descending));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("collection_uuid=c%201&cursor_id=t9&cursor_direction=DESC"));
}

// The middle hit has a score but no document. It is skipped without failing the search, so three
// hits give two summaries.
TEST_F(TranscriptEndpointsTest, SearchEncodesTheTextAndKeepsTheOrderOfDocuments)
{
    server.on("GET", "/v1/search",
              Reply::json(200, {{"hits", {{{"document", {{"id", 2}, {"uuid", "b"}}}}, {{"score", 1}}, {{"document", {{"id", 1}, {"uuid", "a"}}}}}}}));

    const QList<TranscriptSummary> documents =
        await(searchTranscripts(*client, QStringLiteral("a+b & c=d#e"), 1, 20));

    // Each reserved character must be escaped: a bare & or # would cut the text short, and a bare
    // + is read as a space by form decoders. "a+b" therefore travels as a%2Bb.
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("q=a%2Bb%20%26%20c%3Dd%23e&mode=hybrid&page=1&per_page=20"));
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("q")), QStringLiteral("a+b & c=d#e"));
    ASSERT_EQ(documents.size(), 2);
    // The ids run 2, 1, so a list sorted by id would fail here. The order of the hits is the
    // ranking and must be kept.
    EXPECT_EQ(documents[0].uuid, QStringLiteral("b"));
    EXPECT_EQ(documents[1].uuid, QStringLiteral("a"));
}

TEST_F(TranscriptEndpointsTest, CancellingASearchAbortsItsTransfer)
{
    auto gate = std::make_shared<Gate>();
    server.on("GET", "/v1/search", Reply::json(200, {{"hits", nlohmann::json::array()}}).heldBy(gate));
    const CancellationToken cancellation;

    auto search = searchTranscripts(*client, QStringLiteral("budget"), 1, 20, cancellation);
    // Waits until the server holds the request, so that the cancellation hits a running transfer.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    cancellation.cancel();

    const auto failure = failureOf(std::move(search));
    EXPECT_TRUE(errorAs<CancellationError>(failure));
    EXPECT_TRUE(gate->waitUntilAbandoned(1));
    gate->release();
    // The request left its line in the log before the cancellation. A response line must not
    // follow, as no response was taken in.
    EXPECT_EQ(log.linesContaining(QStringLiteral("GET /search?")).size(), 1);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Response /search")).isEmpty());
}

TEST_F(TranscriptEndpointsTest, IdentifiersAreOneSegmentAndDotSegmentsAreRefused)
{
    server.on("GET", "/v1/transcript/{id}", Reply::json(200, nlohmann::json::object()));
    server.on("GET", "/v1/transcript/{id}/summary", Reply::json(200, nlohmann::json::object()));

    // The empty object need not decode as a detail. failureOf takes either outcome, since only the
    // path that was sent matters here.
    failureOf(fetchTranscriptDetail(*client, QStringLiteral("a b")));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/transcript/a%20b"));
    // With its slashes escaped, the id stays between "transcript" and "summary". Sent bare, the
    // two ".." would climb out to another endpoint.
    failureOf(fetchTranscriptSummary(*client, QStringLiteral("x/../../user")));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/transcript/x%2F..%2F..%2Fuser/summary"));

    const int before = server.requestCount();
    // Escaping cannot help a segment made only of dots, because a dot is an unreserved character
    // and %2E%2E means the same as "..". The exception comes from the call itself, with nothing
    // awaited, and no request goes out.
    EXPECT_THROW(fetchTranscriptDetail(*client, QStringLiteral("..")), APIError);
    EXPECT_THROW(fetchTranscriptDetail(*client, QStringLiteral(".")), APIError);
    EXPECT_EQ(server.requestCount(), before);
}

// One row of the table below. The name becomes part of the test's name, so it may hold only
// letters and digits. The body is sent with HTTP status 409, and isResult tells whether the call
// should return instead of throw.
struct RenameJobCase {
    const char *name;
    nlohmann::json body;
    bool isResult;
};

// Adds GetParam to the fixture above, which stays usable for plain tests.
class RenameJobTest : public TranscriptEndpointsTest, public ::testing::WithParamInterface<RenameJobCase> {};

TEST_P(RenameJobTest, AFailedJobIsAResultOnlyWhenCodeAndStatusMatch)
{
    server.on("GET", "/v1/job/{id}", Reply::json(409, GetParam().body));

    const auto failure = failureOf(fetchSpeakerRenameJob(*client, QStringLiteral("j1")));

    if (GetParam().isResult) {
        EXPECT_FALSE(failure);
        // A failed job that counts as a result is a normal answer, so it must neither be logged as
        // a failed request nor reach the workspace context.
        EXPECT_TRUE(log.linesContaining(QStringLiteral("failed with status")).isEmpty());
        EXPECT_TRUE(context.reportedFailures.isEmpty());
    } else {
        const auto error = errorAs<APIError>(failure);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), 409);
        EXPECT_EQ(context.reportedFailures, QList<int>{409});
    }
}

// Only the first row fits: its code equals the HTTP status 409 and its status is exactly "failed".
// Another code, a capital letter or a missing code makes the reply an ordinary error.
INSTANTIATE_TEST_SUITE_P(Cases, RenameJobTest,
                         ::testing::Values(RenameJobCase{"Matching", {{"code", 409}, {"status", "failed"}}, true},
                                           RenameJobCase{"OtherCode", {{"code", 200}, {"status", "failed"}}, false},
                                           RenameJobCase{"Capitalised", {{"code", 409}, {"status", "Failed"}}, false},
                                           RenameJobCase{"NoCode", {{"status", "failed"}}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The body has the same shape that the job call accepts as a result, with a code equal to the HTTP
// status and "failed". Here it must still end as an error.
TEST_F(TranscriptEndpointsTest, ARenameIsPostedToUtterancesWhereFailuresAreErrors)
{
    server.on("POST", "/v1/utterances", Reply::json(404, {{"code", 404}, {"status", "failed"}}));

    const auto error = errorAs<APIError>(failureOf(renameUtteranceSpeaker(
        *client, QStringLiteral("t1"), SpeakerEdit{QStringLiteral("A"), QStringLiteral("Bea"), 3})));

    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 404);
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"transcript", "t1"}, {"speaker", "A"}, {"new_speaker", "Bea"}, {"utterance_index", 3}}));
    // A 404 with an organization selected makes the fake context revalidate once.
    EXPECT_EQ(context.revalidations, 1);
}

TEST_F(TranscriptEndpointsTest, ActionsLogTheHeadlineLengthOnlyAndAcceptAnEmptyReply)
{
    server.on("POST", "/v1/transcript/{id}/action", Reply::text(204, {}));

    // The length counts what a reader sees as characters: four for "Café", two spaces, one emoji
    // and one e with its combining accent make 8. UTF-16 units would give 10 and code points 9.
    const TranscriptActionResult result = await(performTranscriptAction(
        *client, QStringLiteral("t1"), TranscriptAction::Rename, QStringLiteral("Caf\u00e9 \U0001F600 e\u0301")));
    EXPECT_EQ(result.removed, std::nullopt);
    EXPECT_EQ(server.lastRequest().jsonBody(),
              (nlohmann::json{{"action", "rename"}, {"headline", "Caf\u00e9 \U0001F600 e\u0301"}}));
    // Without a headline the key is left out of the body, not sent as null, and the length is
    // logged as 0.
    await(performTranscriptAction(*client, QStringLiteral("t1"), TranscriptAction::Star, std::nullopt));
    EXPECT_EQ(server.lastRequest().jsonBody(), (nlohmann::json{{"action", "star"}}));

    EXPECT_EQ(log.linesContaining(QStringLiteral("[INFO] [transcripts] Transcript action rename request for t1. headlineLength=8")).size(), 1);
    EXPECT_EQ(log.linesContaining(QStringLiteral("Transcript action star request for t1. headlineLength=0")).size(), 1);
    // The headline is the user's own text, so its content must stay out of the [transcripts]
    // lines. Lines of other categories are not looked at.
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Caf")).filter(QStringLiteral("[transcripts]")).isEmpty());
}

TEST_F(TranscriptEndpointsTest, TranslationAlwaysSendsTheLanguage)
{
    server.on("GET", "/v1/transcript/{id}/translate", Reply::json(200, {{"code", 200}}));

    // A null language still yields "language=", unlike the type, which is omitted when not given.
    await(fetchTranscriptTranslation(*client, QStringLiteral("t1"), QString(), std::nullopt));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("language="));
    await(fetchTranscriptTranslation(*client, QStringLiteral("t1"), QStringLiteral("de"), TranscriptTranslationType::Utterances));
    EXPECT_EQ(server.lastRequest().rawQuery, QByteArray("language=de&type=utterances"));
}

TEST_F(TranscriptEndpointsTest, AIActionIsTheLastSegment)
{
    server.on("GET", "/v1/transcript/t1/action_items", Reply::json(200, {{"code", 200}}));
    // The enum value appears in the path in its wire spelling, with an underscore.
    await(fetchTranscriptAIAction(*client, QStringLiteral("t1"), TranscriptAIAction::ActionItems));
    EXPECT_EQ(server.lastRequest().rawPath, QByteArray("/v1/transcript/t1/action_items"));
}

} // namespace
