// The application's own requests, sent through its API client and endpoint functions, are accepted
// by the demo's operations and read back as the application reads them.

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/endpoints/collectionendpoints.h"
#include "api/endpoints/transcriptendpoints.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "standin/demooperations.h"
#include "standin/demooutputs.h"
#include "standin/standinserver.h"
#include "httpfetch.h"
#include "testsupport.h"

#include <QNetworkAccessManager>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::standin;
using json = nlohmann::json;
using quendel::test::await;
using quendel::test::encodedUrl;
using quendel::test::fetch;

namespace {

class DemoOperationsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const json research = {{"uuid", "c-research"}, {"name", "Research"}};
        const json rows = json::array({{{"id", 1}, {"uuid", "t-1"}, {"headline", "Weekly sync"}, {"collections", json::array()}}});
        serve(std::make_shared<DemoLibrary>(rows, json::array({research}), 20, QByteArray("OggS")));
    }

    void serve(std::shared_ptr<DemoLibrary> served)
    {
        library = std::move(served);
        installLibraryRoutes(server, library);
        installOperationRoutes(server, std::make_shared<DemoOperations>(library, 1));
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        client->setWorkspaceContext(&context);
    }

    standin::StandinServer server;
    test::FakeTokenProvider tokens;
    test::FakeWorkspaceContext context;
    std::unique_ptr<APIClient> client;
    std::shared_ptr<DemoLibrary> library;
};

TEST_F(DemoOperationsClientTest, EditsRatingsAndCollectionChangesAreAccepted)
{
    const QString id = QStringLiteral("t-1");
    await(performTranscriptAction(*client, id, TranscriptAction::Rename, QStringLiteral(" Renamed ")));
    await(performTranscriptAction(*client, id, TranscriptAction::Star, std::nullopt));
    const auto detail = await(fetchTranscriptDetail(*client, id));
    ASSERT_TRUE(detail.transcript);
    EXPECT_EQ(detail.transcript->headline, QStringLiteral("Renamed"));
    EXPECT_TRUE(detail.transcript->isStarred);

    for (const auto &feedback : {std::optional<QString>(), std::optional<QString>(QStringLiteral("Too long"))}) {
        EXPECT_NO_THROW(await(rateTranscriptContent(
            *client, TranscriptRatingRequest{id, QStringLiteral("summary"), TranscriptContentRating::Dislike,
                                             TranscriptContentRating::Dislike, feedback})));
    }

    const auto filed = await(updateTranscriptCollection(*client, id, QStringLiteral("c-research"), QStringLiteral("add")));
    ASSERT_EQ(filed.collections.size(), 1);
    EXPECT_EQ(filed.collections.first().uuid, QStringLiteral("c-research"));
    EXPECT_TRUE(await(updateTranscriptCollection(*client, id, std::nullopt, QStringLiteral("replace"))).collections.isEmpty());

    const auto deleted = await(performTranscriptAction(*client, id, TranscriptAction::Delete, std::nullopt));
    EXPECT_EQ(deleted.trashed, false);
    EXPECT_THROW(await(fetchTranscriptDetail(*client, id)), APIError);
}

TEST_F(DemoOperationsClientTest, JobsRunThroughTheApplicationsRequests)
{
    const QString id = QStringLiteral("t-1");
    const auto notes = await(fetchTranscriptAIAction(*client, id, TranscriptAIAction::FollowUp));
    EXPECT_EQ(notes.code, 201);
    EXPECT_FALSE(notes.jobId.value_or(QString()).isEmpty());

    const auto translating =
        await(fetchTranscriptTranslation(*client, id, QStringLiteral("de"), TranscriptTranslationType::Utterances));
    ASSERT_EQ(translating.code, 201);
    EXPECT_EQ(await(fetchTranslationJob(*client, *translating.jobId)).code, 202);
    const auto translated = await(fetchTranslationJob(*client, *translating.jobId));
    EXPECT_EQ(translated.code, 200);
    EXPECT_TRUE(translated.displayText(TranscriptTranslationType::Utterances)
                    .value_or(QString())
                    .startsWith(QStringLiteral("Speaker A: Danke")));

    const auto submitted =
        await(renameUtteranceSpeaker(*client, id, SpeakerEdit{QStringLiteral("Speaker B"), QStringLiteral("Sam"), 1}));
    ASSERT_EQ(submitted.code, 201);
    EXPECT_EQ(await(fetchSpeakerRenameJob(*client, *submitted.jobId)).code, 202);
    const auto completed = await(fetchSpeakerRenameJob(*client, *submitted.jobId));
    EXPECT_EQ(completed.code, 200);
    EXPECT_EQ(completed.status, QStringLiteral("completed"));
    const auto reloaded = await(fetchTranscriptDetail(*client, id));
    ASSERT_TRUE(reloaded.transcript);
    ASSERT_EQ(reloaded.transcript->utterances().size(), 3);
    EXPECT_EQ(reloaded.transcript->utterances()[1].speaker, QStringLiteral("Sam"));
}

class DemoWorkshopTest : public DemoOperationsClientTest {
protected:
    void SetUp() override { serve(DemoLibrary::demo()); }

    TranscriptDetail detail(const QString &id)
    {
        const auto response = await(fetchTranscriptDetail(*client, id));
        EXPECT_TRUE(response.transcript);
        return response.transcript.value_or(TranscriptDetail());
    }

    QHash<QString, int> phrasesPerSpeaker(const QString &id)
    {
        QHash<QString, int> phrases;
        const TranscriptDetail transcript = detail(id);
        for (const TranscriptUtterance &utterance : transcript.utterances())
            ++phrases[utterance.speaker];
        return phrases;
    }

    const QString workshop = QStringLiteral("demo-transcript-59");
};

TEST_F(DemoWorkshopTest, TheLongDemoTranscriptReadsAsThousandsOfTimedPhrasesAmongSevenSpeakers)
{
    const TranscriptDetail transcript = detail(workshop);
    const QList<TranscriptUtterance> &utterances = transcript.utterances();
    ASSERT_EQ(utterances.size(), 3000);
    EXPECT_EQ(transcript.headline, QStringLiteral("Budget review 6"));
    EXPECT_EQ(phrasesPerSpeaker(workshop).size(), 7);

    QStringList texts;
    QSet<QString> distinctTexts;
    qint64 previousEnd = 0;
    for (const TranscriptUtterance &utterance : utterances) {
        ASSERT_TRUE(utterance.start && utterance.end);
        ASSERT_GE(*utterance.start, previousEnd) << "phrases follow one another";
        ASSERT_GT(*utterance.end, *utterance.start);
        previousEnd = *utterance.end;
        texts.append(utterance.text);
        distinctTexts.insert(utterance.text);
    }
    EXPECT_GT(distinctTexts.size(), 1000) << "sentences vary, not a few repeated";
    EXPECT_EQ(transcript.text, texts.join(QLatin1Char(' ')));
    EXPECT_EQ(transcript.duration, qint64(std::ceil(double(previousEnd) / 1000.0)));
    EXPECT_GT(transcript.duration.value_or(0), 3600) << "a few thousand phrases last hours";
    EXPECT_TRUE(transcript.text.contains(QStringLiteral("café"))) << "accented words for find";

    // The same workshop on every run, and the short demo meetings as they were.
    EXPECT_EQ(library->detail(workshop.toStdString())->at("utterances"), demoWorkshopUtterances(3000));
    const TranscriptDetail shortMeeting = detail(QStringLiteral("demo-transcript-60"));
    EXPECT_EQ(shortMeeting.utterances().size(), 3);
    EXPECT_EQ(shortMeeting.duration, 14);

    // Lists and search hits carry no utterances, as the service sends them.
    QNetworkAccessManager network;
    for (const QByteArray path : {"/v1/transcript/list/", "/v1/search?q=budget%20review%206"}) {
        const auto answer = fetch(network, "GET", encodedUrl(server.baseUrl(), path));
        ASSERT_EQ(answer.status, 200) << path.constData();
        EXPECT_TRUE(answer.body.contains("demo-transcript-59")) << path.constData();
        EXPECT_FALSE(answer.body.contains("\"utterances\"")) << path.constData();
    }
}

TEST_F(DemoWorkshopTest, SpeakerChangesAndTranslationsWorkOnTheLongTranscript)
{
    const auto runRename = [this](const SpeakerEdit &edit) {
        const auto submitted = await(renameUtteranceSpeaker(*client, workshop, edit));
        ASSERT_EQ(submitted.code, 201);
        await(fetchSpeakerRenameJob(*client, *submitted.jobId));
        EXPECT_EQ(await(fetchSpeakerRenameJob(*client, *submitted.jobId)).status, QStringLiteral("completed"));
    };
    const QHash<QString, int> before = phrasesPerSpeaker(workshop);
    const QString priya = QStringLiteral("Priya Shah"), renamed = QStringLiteral("Priya S.");
    ASSERT_GT(before.value(priya), 1);
    runRename(SpeakerEdit{priya, renamed, std::nullopt});
    QHash<QString, int> expected = before;
    const int priyaPhrases = expected.take(priya);
    expected[renamed] = priyaPhrases;
    EXPECT_EQ(phrasesPerSpeaker(workshop), expected);

    // One phrase far down the transcript takes another speaker's name; the rest stay.
    const QList<TranscriptUtterance> utterances = detail(workshop).utterances();
    qsizetype last = utterances.size() - 1;
    while (utterances[last].speaker != renamed)
        --last;
    const QString other = utterances[last].speaker == QStringLiteral("Alex Morgan") ? QStringLiteral("Sam Patel")
                                                                                   : QStringLiteral("Alex Morgan");
    runRename(SpeakerEdit{renamed, other, last});
    const TranscriptDetail changed = detail(workshop);
    ASSERT_EQ(changed.utterances().size(), 3000);
    EXPECT_EQ(changed.utterances()[last].speaker, other);
    --expected[renamed];
    ++expected[other];
    EXPECT_EQ(phrasesPerSpeaker(workshop), expected);

    // A translation keeps every phrase and its speaker; the workshop's sentences are not the phrase book's.
    const auto translating =
        await(fetchTranscriptTranslation(*client, workshop, QStringLiteral("de"), TranscriptTranslationType::Utterances));
    ASSERT_EQ(translating.code, 201);
    await(fetchTranslationJob(*client, *translating.jobId));
    const auto translated = await(fetchTranslationJob(*client, *translating.jobId));
    const QList<TranscriptUtterance> german = decodeUtterancesFromOptionalJSONText(translated.utterancesRaw);
    ASSERT_EQ(german.size(), 3000);
    EXPECT_EQ(german[0].speaker, changed.utterances()[0].speaker);
    EXPECT_EQ(german[0].text, QStringLiteral("[de] ") + changed.utterances()[0].text);
}

} // namespace
