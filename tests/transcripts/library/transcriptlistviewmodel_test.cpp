// Collections, the library filter, the collections-changed notice, the workspace reset and the banner.

#include "libraryfixture.h"

#include "transcripts/library/collectionschangenotice.h"

#include <QFileInfo>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::RecordedRequest;
using standin::Reply;

namespace {

// The same ids are used in the rows and in the served collections, which is what links a row to
// its collection.
const QString customers = QStringLiteral("c-customers");
const QString team = QStringLiteral("c-team");

// These tests watch the model in the middle of its work. A gate holds an answer, the test checks
// what has already changed, then releases it and checks the end state. There is no common loading
// step: each test loads what it needs, so a test that loads nothing can count from zero.
class TranscriptListViewModelTest : public LibraryFixture {
protected:
    /// Rows 6..1: even ones starred; 6, 5 and 2 in "customers", 4 and 3 in "team".
    void serveTwoCollections()
    {
        // With these rows "customers" gives 6, 5, 2, "team" gives 4, 3, favourites give 6, 4, 2,
        // and favourites within "customers" give 6, 2. A page of 20 holds them all.
        serveLibrary({{6, true, {customers}}, {5, false, {customers}}, {4, true, {team}}, {3, false, {team}},
                      {2, true, {customers}}, {1, false, {}}},
                     20, {{customers, QStringLiteral("Customers")}, {team, QStringLiteral("Team")}});
    }
};

TEST_F(TranscriptListViewModelTest, AVanishedFilterCollectionIsDroppedAndTheListReloadedBeforeTheLoadEnds)
{
    serveTwoCollections();
    await(model->loadCollections());
    await(model->selectLibraryFilter(listedCollection(customers), true));
    ASSERT_EQ(listedIds(), (QStringList{QStringLiteral("6"), QStringLiteral("2")}));

    // From now on the service lists only "team", so the chosen filter points to a collection that
    // is gone.
    server.on("GET", "/v1/collections",
              Reply::json(200, {{"collections", json::array({{{"uuid", team.toStdString()}, {"name", "Team"}}})}}));
    // Holding the list request shows that loading the collections includes the reload: the filter
    // is already dropped while the loading flag is still set.
    const auto gate = holdNext("GET", "/v1/transcript/list/");
    auto loading = model->loadCollections();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isCollectionsLoading());
    EXPECT_EQ(model->selectedCollectionUUID(), std::nullopt);
    gate->release();
    await(std::move(loading));

    EXPECT_FALSE(model->isCollectionsLoading());
    // Only the collection part of the filter is lost. Favourites stay on, so the list grows from
    // 6, 2 to 6, 4, 2.
    EXPECT_TRUE(model->favouritesOnly());
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("6"), QStringLiteral("4"), QStringLiteral("2")}));
}

TEST_F(TranscriptListViewModelTest, ChoosingTheCurrentFilterAgainSendsNothing)
{
    serveTwoCollections();
    await(model->loadCollections());
    await(model->selectLibraryFilter(listedCollection(team), false));
    // The selection is there to show that choosing the same filter again does not clear it.
    selectAndSettle({4, true, {team}});
    server.clearRequests();

    await(model->selectLibraryFilter(listedCollection(team), false));

    // That nothing is sent cannot be waited for, so a stray request gets 100 ms to appear.
    processEventsFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
    EXPECT_EQ(model->selectedTranscriptId(), QStringLiteral("4"));
}

TEST_F(TranscriptListViewModelTest, ANewFilterEmptiesTheListClearsTheSelectionAndDeletesItsAudio)
{
    serveTwoCollections();
    await(model->loadCollections());
    await(model->loadTranscripts());
    selectAndSettle({6, true, {customers}});
    ASSERT_TRUE(await(model->downloadSelectedTranscriptAudio()));
    // The path is kept now, because the model gives up the URL when the filter changes.
    const QString file = model->selectedTranscriptLocalAudioURL()->toLocalFile();
    ASSERT_TRUE(QFileInfo::exists(file));

    // With the new page held, the checks below prove that list, selection and audio file are
    // cleared at once and not when the answer arrives.
    const auto gate = holdNext("GET", "/v1/transcript/list/");
    auto choosing = model->selectLibraryFilter(listedCollection(team), false);
    EXPECT_TRUE(model->transcripts().isEmpty());
    EXPECT_FALSE(model->hasMore());
    EXPECT_EQ(model->selectedTranscriptSummary(), std::nullopt);
    EXPECT_EQ(model->selectedTranscriptLocalAudioURL(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(file));
    gate->release();
    await(std::move(choosing));
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("4"), QStringLiteral("3")}));
}

TEST_F(TranscriptListViewModelTest, AForeignCollectionsChangeReloadsCollectionsThenTranscriptsAndItsOwnDoesNot)
{
    serveTwoCollections();
    // Any object other than the model will do as the sender; the sender is how the model tells its
    // own notice from a foreign one.
    QObject collectionsEditor;

    postCollectionsDidChange(model.get());
    processEventsFor(std::chrono::milliseconds(200));
    EXPECT_EQ(server.requestCount(), 0);

    postCollectionsDidChange(&collectionsEditor);
    // Nothing was loaded before, so a filled list can only come from the foreign notice.
    ASSERT_TRUE(waitUntil([&] { return !model->transcripts().isEmpty() && !model->isLoading(); }));
    const auto sent = server.requests();
    // Exactly two requests, the collections first: the list is filtered by what the collections
    // say.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].rawPath, QByteArray("/v1/collections"));
    EXPECT_EQ(sent[1].rawPath, QByteArray("/v1/transcript/list/"));
    EXPECT_EQ(model->collections().size(), 2);
}

TEST_F(TranscriptListViewModelTest, LateAnswersAfterAWorkspaceResetWriteNothing)
{
    serveTwoCollections();
    await(model->loadTranscripts());
    // Both gates are set before the loads start, and both requests must be held before the reset,
    // so that the two answers are certain to be late.
    const auto collectionsGate = holdNext("GET", "/v1/collections");
    const auto detailGate = holdNext("GET", "/v1/transcript/{id}");
    auto collectionsLoad = model->loadCollections();
    model->selectTranscript(summary({6, true, {customers}}));
    ASSERT_TRUE(collectionsGate->waitUntilHeld(1));
    ASSERT_TRUE(detailGate->waitUntilHeld(1));

    selectTeamWorkspace();
    model->resetForWorkspaceChange();
    collectionsGate->release();
    detailGate->release();
    await(std::move(collectionsLoad));
    // The detail load cannot be awaited here as the collections load is, so its late answer gets
    // 200 ms to do any harm.
    processEventsFor(std::chrono::milliseconds(200));

    EXPECT_TRUE(model->collections().isEmpty());
    EXPECT_EQ(model->allTranscriptsCount(), std::nullopt);
    EXPECT_FALSE(model->isCollectionsLoading());
    EXPECT_EQ(model->selectedTranscriptDetail(), std::nullopt);
    EXPECT_EQ(model->selectedTranscriptSummary(), std::nullopt);
    EXPECT_FALSE(model->isDetailLoading());
    EXPECT_TRUE(model->transcripts().isEmpty());
}

// The text shown is the message from the service's answer, and the loading flag is cleared after a
// failure too.
TEST_F(TranscriptListViewModelTest, ACollectionsFailureShowsItsMessage)
{
    server.on("GET", "/v1/collections", Reply::json(500, {{"message", "collections are down"}}));

    await(model->loadCollections());

    EXPECT_EQ(model->collectionsErrorMessage(), QStringLiteral("collections are down"));
    EXPECT_FALSE(model->isCollectionsLoading());
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to load collections: collections are down")).size(), 1);
}

// The first banner would end at 5 s. The second starts at 3 s and so ends at 8 s; the checks fall
// at 5.5 s, 7.9 s and 8 s.
TEST_F(TranscriptListViewModelTest, ASecondBannerReplacesTheFirstAndLastsFiveSecondsFromItsOwnStart)
{
    model->showDetailBanner(QStringLiteral("first"));
    // The clock is moved by hand, so the test does not wait in real time.
    clock.advance(std::chrono::seconds(3));
    model->showDetailBanner(QStringLiteral("second"));

    clock.advance(std::chrono::milliseconds(2500)); // the first banner's 5 s are over
    EXPECT_EQ(model->detailBannerMessage(), QStringLiteral("second"));
    clock.advance(std::chrono::milliseconds(2400));
    EXPECT_EQ(model->detailBannerMessage(), QStringLiteral("second"));
    // At exactly 5 s after its start the banner is gone.
    clock.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(model->detailBannerMessage(), std::nullopt);
}

} // namespace
