// The application's own requests, sent through its API client and endpoint functions, are accepted
// by the demo's operations and read back as the application reads them.

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/endpoints/collectionendpoints.h"
#include "api/endpoints/transcriptendpoints.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "standin/demooperations.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using json = nlohmann::json;
using quendel::test::await;

namespace {

// Puts the real API client in front of the demo server, with fakes only for the token and the
// workspace. The client is created in SetUp because its hosts come from the server once it is
// listening.
class DemoOperationsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const json research = {{"uuid", "c-research"}, {"name", "Research"}};
        const json rows = json::array({{{"id", 1}, {"uuid", "t-1"}, {"headline", "Weekly sync"}, {"collections", json::array()}}});
        library = std::make_shared<DemoLibrary>(rows, json::array({research}), 20, QByteArray("OggS"));
        installLibraryRoutes(server, library);
        // With a single running poll, the first fetch of a job answers 202 and the second brings
        // the result, which is the sequence the job test steps through.
        installOperationRoutes(server, std::make_shared<DemoOperations>(library, 1));
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        client->setWorkspaceContext(&context);
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    test::FakeWorkspaceContext context;
    // Declared after the tokens and the context, so it is destroyed before them; it is given a
    // bare pointer to the context and must not outlive it.
    std::unique_ptr<APIClient> client;
    std::shared_ptr<DemoLibrary> library;
};

// The steps share one transcript, and the deletion comes last because everything before it still
// needs the transcript.
TEST_F(DemoOperationsClientTest, EditsRatingsAndCollectionChangesAreAccepted)
{
    const QString id = QStringLiteral("t-1");
    // The spaces are sent on purpose: the headline read back below must be the trimmed "Renamed".
    await(performTranscriptAction(*client, id, TranscriptAction::Rename, QStringLiteral(" Renamed ")));
    await(performTranscriptAction(*client, id, TranscriptAction::Star, std::nullopt));
    const auto detail = await(fetchTranscriptDetail(*client, id));
    ASSERT_TRUE(detail.transcript);
    EXPECT_EQ(detail.transcript->headline, QStringLiteral("Renamed"));
    EXPECT_TRUE(detail.transcript->isStarred);

    // Runs once without feedback and once with it, since the request built by the application has
    // to be accepted in both forms.
    for (const auto &feedback : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Too long"))}) {
        EXPECT_NO_THROW(await(rateTranscriptContent(
            *client, TranscriptRatingRequest{id, QStringLiteral("summary"), TranscriptContentRating::Dislike,
                                             TranscriptContentRating::Dislike, feedback})));
    }

    const auto filed = await(updateTranscriptCollection(*client, id, QStringLiteral("c-research"), QStringLiteral("add")));
    // Guards the call to first(), which needs a non-empty list.
    ASSERT_EQ(filed.collections.size(), 1);
    EXPECT_EQ(filed.collections.first().uuid, QStringLiteral("c-research"));
    // Replacing with no collection is how the application takes a transcript out of all its
    // collections.
    EXPECT_TRUE(await(updateTranscriptCollection(*client, id, std::nullopt, QStringLiteral("replace"))).collections.isEmpty());

    const auto deleted = await(performTranscriptAction(*client, id, TranscriptAction::Delete, std::nullopt));
    // The row names no organization workspace, so the transcript is removed without a trash
    // period.
    EXPECT_EQ(deleted.trashed, false);
    // The server's refusal reaches the caller as an APIError, where the other tests see a bare 404
    // status.
    EXPECT_THROW(await(fetchTranscriptDetail(*client, id)), APIError);
}

TEST_F(DemoOperationsClientTest, JobsRunThroughTheApplicationsRequests)
{
    const QString id = QStringLiteral("t-1");
    // Only the start is checked here: the code 201 and a job id to poll with.
    const auto notes = await(fetchTranscriptAIAction(*client, id, TranscriptAIAction::FollowUp));
    EXPECT_EQ(notes.code, 201);
    EXPECT_FALSE(notes.jobId.value_or(QString()).isEmpty());

    const auto translating =
        await(fetchTranscriptTranslation(*client, id, QStringLiteral("de"), TranscriptTranslationType::Utterances));
    // Has to hold before the job id is dereferenced below; a refused start would carry none.
    ASSERT_EQ(translating.code, 201);
    EXPECT_EQ(await(fetchTranslationJob(*client, *translating.jobId)).code, 202);
    const auto translated = await(fetchTranslationJob(*client, *translating.jobId));
    EXPECT_EQ(translated.code, 200);
    EXPECT_TRUE(translated.displayText(TranscriptTranslationType::Utterances)
                    .value_or(QString())
                    .startsWith(QStringLiteral("Speaker A: Danke")));

    // The 1 limits the edit to the second utterance, counted from 0, which is Speaker B's.
    const auto submitted =
        await(renameUtteranceSpeaker(*client, id, SpeakerEdit{QStringLiteral("Speaker B"), QStringLiteral("Sam"), 1}));
    ASSERT_EQ(submitted.code, 201);
    EXPECT_EQ(await(fetchSpeakerRenameJob(*client, *submitted.jobId)).code, 202);
    const auto completed = await(fetchSpeakerRenameJob(*client, *submitted.jobId));
    EXPECT_EQ(completed.code, 200);
    EXPECT_EQ(completed.status, QStringLiteral("completed"));
    // Loads the transcript again, so the new name is read from the library and not from the job's
    // own answer.
    const auto reloaded = await(fetchTranscriptDetail(*client, id));
    ASSERT_TRUE(reloaded.transcript);
    ASSERT_EQ(reloaded.transcript->utterances().size(), 3);
    EXPECT_EQ(reloaded.transcript->utterances()[1].speaker, QStringLiteral("Sam"));
}

} // namespace
