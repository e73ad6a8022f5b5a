// Polling for new transcripts on the manual clock: intervals, window activity and what a poll inserts.

#include "libraryfixture.h"

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::RecordedRequest;

namespace {

using namespace std::chrono_literals;

class TranscriptPollingTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        serveLibrary({{5, true}, {4}, {3, true}, {2}, {1}}, 20);
    }

    /// Waits until `count` polls have reached the service and been answered.
    void expectPolls(int count)
    {
        EXPECT_TRUE(waitUntil([&] { return pollRequests() >= count; }, 5s));
        processEventsFor(100ms);
        EXPECT_EQ(pollRequests(), count);
    }
};

TEST_F(TranscriptPollingTest, BecomingActivePollsAtOnceThenEveryTenSeconds)
{
    await(model->loadTranscripts());
    model->setWindowActive(false);
    model->startPolling();

    model->setWindowActive(true);
    expectPolls(1);
    clock.advance(9900ms);
    expectPolls(1);
    clock.advance(100ms);
    expectPolls(2);
    clock.advance(10s);
    expectPolls(3);
}

TEST_F(TranscriptPollingTest, BecomingInactivePollsNextAfterSixtySecondsWithoutAnExtraPoll)
{
    await(model->loadTranscripts());
    model->startPolling();
    clock.advance(10s);
    expectPolls(1);

    model->setWindowActive(false);
    expectPolls(1);
    clock.advance(59s);
    expectPolls(1);
    clock.advance(1s);
    expectPolls(2);
    model->setWindowActive(false); // no change: nothing happens
    EXPECT_EQ(model->pollingInterval(), 60s);
    expectPolls(2);
}

TEST_F(TranscriptPollingTest, NewTranscriptsGoOnTopNewestFirst)
{
    await(model->loadTranscripts());
    ASSERT_EQ(model->totalCount(), 5);
    for (int id : {6, 7, 8})
        library->addTranscript(rowJson({id}));

    await(model->pollOnce());

    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"),
                                        QStringLiteral("5"), QStringLiteral("4"), QStringLiteral("3"),
                                        QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(model->latestPollingCursorId(), QStringLiteral("8"));
    EXPECT_EQ(model->totalCount(), 8);
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("cursor_id")), QStringLiteral("5"));

    // A reload shows the same order.
    const QStringList polled = listedIds();
    model->resetForWorkspaceChange();
    await(model->loadTranscripts());
    EXPECT_EQ(listedIds(), polled);
}

TEST_F(TranscriptPollingTest, ARowOutsideTheFilterOnlyMovesTheCursor)
{
    await(model->selectLibraryFilter(std::nullopt, true));
    ASSERT_EQ(listedIds(), (QStringList{QStringLiteral("5"), QStringLiteral("3")}));
    library->addTranscript(rowJson({6}));

    await(model->pollOnce());

    EXPECT_EQ(model->latestPollingCursorId(), QStringLiteral("6"));
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("5"), QStringLiteral("3")}));
    EXPECT_EQ(model->totalCount(), 5);
}

TEST_F(TranscriptPollingTest, APollDuringTheFirstPageOnlyRefreshesTheSortingProposals)
{
    const auto gate = holdNext("GET", "/v1/transcript/list/");
    auto loading = model->loadTranscripts();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    server.clearRequests();

    await(model->pollOnce());

    const auto sent = server.requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/v1/collection-sorting/pending"));
    gate->release();
    await(std::move(loading));
}

TEST_F(TranscriptPollingTest, APollAnsweredAfterAWorkspaceChangeChangesNothing)
{
    await(model->loadTranscripts());
    library->addTranscript(rowJson({6}));
    const auto gate = holdNext("GET", "/v1/transcript/list/");
    auto polling = model->pollOnce();
    ASSERT_TRUE(gate->waitUntilHeld(1));

    selectTeamWorkspace();
    gate->release();
    await(std::move(polling));

    EXPECT_EQ(model->latestPollingCursorId(), QStringLiteral("5"));
    EXPECT_EQ(model->transcripts().size(), 5);
    EXPECT_EQ(model->totalCount(), 5);
}

TEST_F(TranscriptPollingTest, AChangedCollectionsRevisionReloadsCollectionsAndTranscripts)
{
    await(model->loadTranscripts());
    await(model->pollOnce()); // remembers revision "r1"
    server.on("GET", "/v1/collection-sorting/pending",
              standin::Reply::json(200, {{"collection_revision", "r2"}, {"proposals", json::array()}}));
    server.clearRequests();

    await(model->pollOnce());

    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/collections") == 1 && !model->isLoading(); }));
    processEventsFor(100ms);
    EXPECT_EQ(requestCount("GET", "/v1/collections"), 1);
    EXPECT_EQ(model->collections().size(), 0);
    EXPECT_EQ(model->allTranscriptsCount(), 5);
}

TEST_F(TranscriptPollingTest, AnEmptyListIsReloadedByEveryPoll)
{
    await(model->pollOnce());

    EXPECT_EQ(pollRequests(), 0);
    EXPECT_EQ(model->transcripts().size(), 5);
    EXPECT_EQ(model->latestPollingCursorId(), QStringLiteral("5"));
}

} // namespace
