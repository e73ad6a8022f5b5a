// Loading the list by pages, with the library filter applied on this side of the wire.

#include "libraryfixture.h"


using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::RecordedRequest;
using standin::Reply;

namespace {

const QString chosen = QStringLiteral("c-chosen");

// The service knows nothing of the filter, so one filtered page may take several requests. The
// tests therefore check how many were sent along with the rows that were kept, the cursor and
// whether more can be loaded. Plain rows run from the highest id down to the lowest.
class TranscriptPagingTest : public LibraryFixture {};

// Of 30 rows the first page brings 30 to 11. The polling cursor is the newest id, 30, while the
// total comes from the service and not from the rows loaded.
TEST_F(TranscriptPagingTest, WithoutAFilterOnePageIsOneRequest)
{
    serveLibrary(plainRows(30, 1), 20);

    await(model->loadTranscripts());

    EXPECT_EQ(requestCount("GET", "/v1/transcript/list/"), 1);
    EXPECT_EQ(model->transcripts().size(), 20);
    EXPECT_EQ(model->transcripts().first().recordId, QStringLiteral("30"));
    EXPECT_EQ(model->totalCount(), 30);
    EXPECT_TRUE(model->hasMore());
    EXPECT_EQ(model->latestPollingCursorId(), QStringLiteral("30"));
}

// A filter that matches nothing would otherwise read the whole library; the search gives up after
// 50 pages, with the list empty and loading ended.
TEST_F(TranscriptPagingTest, FavouritesWithoutAStarredRowStopAfterFiftyRequests)
{
    struct Case {
        int rows;
        bool hasMore;
    };
    // One row a page: with 60 rows the 50th page says there is more, with 50 it is the last.
    for (const Case &entry : {Case{60, true}, Case{50, false}}) {
        SCOPED_TRACE(entry.rows);
        server.clearRequests();
        // The first case leaves favourites chosen, and choosing the current filter again sends
        // nothing. The reset makes the second case start afresh.
        model->resetForWorkspaceChange();
        serveLibrary(plainRows(entry.rows, 1), 1);

        await(model->selectLibraryFilter(std::nullopt, true));

        EXPECT_EQ(requestCount("GET", "/v1/transcript/list/"), 50);
        EXPECT_TRUE(model->transcripts().isEmpty());
        // After 50 of 60 pages there is more to load, so a later call can go on; after 50 of 50
        // there is not.
        EXPECT_EQ(model->hasMore(), entry.hasMore);
        EXPECT_FALSE(model->isLoading());
    }
}

TEST_F(TranscriptPagingTest, ACollectionStopsOnceItsCountIsCollected)
{
    // Pages of two: the collection's three rows are on pages 1, 2 and 4 of five.
    QList<Row> rows = plainRows(10, 1);
    // Index 1, 2 and 6 are the ids 9, 8 and 4. The pages are 10 9, 8 7, 6 5, 4 3 and 2 1.
    for (int index : {1, 2, 6})
        rows[index].collections = {chosen};
    serveLibrary(rows, 2, {{chosen, QStringLiteral("Chosen")}});
    // The collection's count has to be known before the filter is chosen, since it is what ends
    // the search early.
    await(model->loadCollections());
    ASSERT_EQ(listedCollection(chosen).transcriptsCount, 3);

    await(model->selectLibraryFilter(listedCollection(chosen), false));

    // The third match is on page 4, and with all 3 collected page 5 is not requested.
    EXPECT_EQ(requestCount("GET", "/v1/transcript/list/"), 4);
    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("9"), QStringLiteral("8"), QStringLiteral("4")}));
    // Under a collection filter the total is the collection's count, not the 10 rows of the
    // library.
    EXPECT_EQ(model->totalCount(), 3);
    EXPECT_FALSE(model->hasMore());
}

// The target is what the collection still lacks, at most 15 and at least 1.
TEST_F(TranscriptPagingTest, ThePageTargetFollowsTheCollectionsCount)
{
    serveLibrary(plainRows(3, 1), 20);
    server.on("GET", "/v1/collections",
              Reply::json(200, {{"collections", json::array({{{"uuid", "forty"}, {"transcripts_count", 40}},
                                                             {{"uuid", "few"}, {"transcripts_count", 3}},
                                                             {{"uuid", "many"}, {"transcripts_count", 100}},
                                                             {{"uuid", "uncounted"}}})}}));
    await(model->loadCollections());
    struct Case {
        std::optional<QString> collection;
        int loaded;
        int target;
    };
    // For "forty" with 30 loaded, 40 - 30 gives 10; "many" is capped at 15; "few" with 5 loaded
    // would give -2 and is raised to 1. Without a count the target is 15 at the start and 1 once
    // 30 are loaded. No collection gives 15.
    for (const Case &entry : {Case{QStringLiteral("forty"), 30, 10}, Case{QStringLiteral("uncounted"), 30, 1},
                              Case{QStringLiteral("uncounted"), 0, 15}, Case{QStringLiteral("few"), 0, 3},
                              Case{QStringLiteral("many"), 0, 15}, Case{QStringLiteral("few"), 5, 1},
                              Case{std::nullopt, 30, 15}}) {
        SCOPED_TRACE(entry.collection.value_or(QStringLiteral("none")).toStdString());
        await(model->selectLibraryFilter(entry.collection ? std::optional(listedCollection(*entry.collection))
                                                          : std::nullopt,
                                         false));
        // The number of loaded rows is passed in, so it need not match the list, which here holds
        // far fewer.
        EXPECT_EQ(model->pageTarget(entry.loaded), entry.target);
    }
}

TEST_F(TranscriptPagingTest, LoadMoreAppendsOnlyRowsNotYetListed)
{
    serveLibrary(plainRows(10, 1), 2);
    await(model->loadTranscripts());
    ASSERT_EQ(model->nextPageCursorId(), QStringLiteral("9"));
    // The answer repeats row 9, which is already listed, so the overlap must be dropped and only 8
    // and 7 added.
    server.once("GET", "/v1/transcript/list/",
                Reply::json(200, {{"transcripts", json::array({rowJson({9}), rowJson({8}), rowJson({7})})},
                                  {"has_more", true}}));

    await(model->loadMore());

    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("10"), QStringLiteral("9"), QStringLiteral("8"),
                                        QStringLiteral("7")}));
    EXPECT_EQ(model->nextPageCursorId(), QStringLiteral("7"));
    // The request carried the last id of the first page; afterwards the cursor moves on to 7.
    EXPECT_EQ(server.lastRequest().queryValue(QStringLiteral("cursor_id")), QStringLiteral("9"));
}

TEST_F(TranscriptPagingTest, AFilterChangeDuringTheFirstPageNeverShowsItsRows)
{
    serveLibrary({{4, true}, {3, false}, {2, true}, {1, false}}, 20);
    const auto gate = holdNext("GET", "/v1/transcript/list/");
    // Every state of the list is recorded as it is announced, so that even a brief appearance of
    // the wrong rows is caught.
    QList<QStringList> shown;
    QObject::connect(model.get(), &TranscriptListViewModel::transcriptsChanged, model.get(),
                     [&] { shown.append(listedIds()); });

    auto firstLoad = model->loadTranscripts();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // The filter changes while the unfiltered page is still on its way; that page's answer is then
    // out of date.
    auto choosing = model->selectLibraryFilter(std::nullopt, true);
    gate->release();
    await(std::move(firstLoad));
    await(std::move(choosing));
    // Two requests are expected: the outdated first page and the one for favourites.
    ASSERT_TRUE(waitUntil([&] { return requestCount("GET", "/v1/transcript/list/") == 2 && !model->isLoading(); }));

    EXPECT_EQ(listedIds(), (QStringList{QStringLiteral("4"), QStringLiteral("2")}));
    // Row 3 is not starred, so it could only be shown by the outdated page.
    for (const QStringList &ids : shown)
        EXPECT_FALSE(ids.contains(QStringLiteral("3"))) << ids.join(u',').toStdString();
}

TEST_F(TranscriptPagingTest, AFirstPageAbandonedOnTheWayShowsNoErrorButAFailureDoes)
{
    serveLibrary(plainRows(3, 1), 20);
    // This affects one load only: the second load below reaches the service again without the flag
    // being set back.
    tokens.abandonNext = true;

    await(model->loadTranscripts());

    // An abandoned load is not a failure to the user, so it leaves no message, only a log line; a
    // real answer of 500 shows its text.
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(log.linesContaining(QStringLiteral("suppressing the transient error")).size(), 1);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Failed to load transcripts")).isEmpty());

    server.once("GET", "/v1/transcript/list/", Reply::json(500, {{"message", "list is down"}}));
    await(model->loadTranscripts());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("list is down"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to load transcripts: list is down")).size(), 1);
}

} // namespace
