// Rename, archive, delete, star, collection changes and ratings against the stand-in: the rights
// read from the transcript, what is sent, and how the local copies follow.

#include "libraryfixture.h"

#include "api/apierror.h"
#include "api/json/jsonparser.h"
#include "core/error.h"
#include "core/notificationhub.h"
#include "transcripts/library/renameerror.h"

#include <QMetaObject>

using namespace quendel;
using namespace quendel::test;
using standin::Gate;
using standin::RecordedRequest;
using standin::Reply;

namespace {

using namespace std::chrono_literals;

// Both patterns hold the placeholder {id}, so requests for different transcripts are counted
// together under one pattern. A test that cares which transcript was meant has to look at the log
// line or the local copies.
const QByteArray actionRoute = "/v1/transcript/{id}/action";
const QByteArray collectionRoute = "/api/transcript/{id}/collections";

// The tests here start from the same loaded list, ids 3, 2, 1 in that order, so the row of an id
// sits at index 3 - id. Each test runs an operation of the model and then compares three things:
// the body that was sent, how many requests went out, and the local copies, which are the listed
// row, the selected summary and the selected detail. Where the state during an operation matters,
// the answer is held by a gate until the test has looked.
class TranscriptEditsTest : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        // Row 2 is the plain one: not starred and in no collection, which makes it the usual
        // subject. A page of 20 lets one load bring all three rows.
        serveLibrary({{3, true, {QStringLiteral("c-1")}}, {2}, {1, true}}, 20,
                     {{QStringLiteral("c-1"), QStringLiteral("One")}, {QStringLiteral("c-2"), QStringLiteral("Two")}});
        // These are standing answers for the success case. A test puts a single different answer
        // in front with once or holdNext, and later requests fall back to these.
        server.on("POST", actionRoute, Reply::json(200, {{"removed", true}}));
        server.on("POST", "/v1/rate", Reply::json(200, json::object()));
        await(model->loadTranscripts());
        await(model->loadCollections());
        // The loads above are forgotten so that a test's request counts start at zero.
        server.clearRequests();
    }

    /// The row `id` with extra keys of the transcript object (access facts).
    static TranscriptSummary transcript(int id, const json &extra = json::object(), bool starred = false)
    {
        // The row is built without collections, even for id 3, so a test that depends on
        // membership takes its row from the model instead. The extra keys overwrite those of the
        // same name, and the decoder turns the result into a summary just as it would an answer.
        json row = rowJson(Row{id, starred});
        row.update(extra);
        return decodeJson<TranscriptSummary>(QByteArray::fromStdString(row.dump()));
    }
    int serviceRequests() const
    {
        // Only the three editing routes are summed. List, collection and detail loads that an
        // operation triggers do not disturb the count.
        return requestCount("POST", actionRoute) + requestCount("POST", collectionRoute) + requestCount("POST", "/v1/rate");
    }
    /// Selects the workspace that is not selected (the context version changes).
    void switchWorkspace()
    {
        const std::optional<QuendelWorkspace> current = store->selectedWorkspace();
        // The first workspace with a different uuid is taken, and the loop is left at once because
        // the selection has now changed. With no current selection the first workspace is taken;
        // with a single, already selected one nothing changes.
        for (const QuendelWorkspace &workspace : store->workspaces())
            if (!current || workspace.uuid != current->uuid) {
                store->select(workspace);
                return;
            }
    }
    // At least one matching request must have arrived, so tests await the operation or wait for
    // the count first.
    json lastBody(const QByteArray &pattern) const { return server.requests("POST", pattern).last().jsonBody(); }
    std::optional<QString> banner() const { return model->detailBannerMessage(); }
};

// Five operations are each run with three sets of facts: the flag set to false, a workspace but no
// permissions, and no facts at all. Only the first set stops the operation on this side; a missing
// right is left for the service to judge.
TEST_F(TranscriptEditsTest, RightsAreReadFromTheTranscriptAndOnlyAnExplicitFalseRefuses)
{
    struct Operation {
        const char *name;
        const char *flag;
        QString refusal;
        std::function<void(const TranscriptSummary &)> run;
    };
    // Archive and star share the flag "edit" and therefore the same refusal text, which is why the
    // flag is kept apart from the name.
    const Operation operations[] = {
        {"archive", "edit", QStringLiteral("Your workspace role cannot edit this transcript."),
         [&](const TranscriptSummary &t) { await(model->archiveTranscript(t)); }},
        {"delete", "delete", QStringLiteral("Only an allowed owner or workspace role can delete this transcript."),
         [&](const TranscriptSummary &t) { await(model->deleteTranscript(t)); }},
        {"star", "edit", QStringLiteral("Your workspace role cannot edit this transcript."),
         [&](const TranscriptSummary &t) { await(model->toggleStar(t)); }},
        {"move", "move", QStringLiteral("Your workspace role cannot move this transcript."),
         [&](const TranscriptSummary &t) { await(model->assignCollection(t, listedCollection(QStringLiteral("c-2")))); }},
        // A rating reads the selected transcript, which the loop selects with the same facts.
        {"rate", "rate", QStringLiteral("Your workspace role cannot rate this transcript result."),
         [&](const TranscriptSummary &) {
             await(model->rateTranscript(QStringLiteral("t-2"), QStringLiteral("summary"), TranscriptContentRating::Like,
                                         std::nullopt));
         }},
    };
    for (const Operation &operation : operations) {
        // The granted "view" shows that it is the operation's own flag that counts. For archive
        // the facts are edit false and view true, and the operation is still refused.
        const json denied = {{"effectivePermissions", {{operation.flag, false}, {"view", true}}}};
        const json withoutPermissions = {{"workspaceUUID", "team-1"}};
        for (const json &facts : {denied, withoutPermissions, json::object()}) {
            SCOPED_TRACE(std::string(operation.name) + " " + facts.dump());
            // Earlier rounds change the local list, for instance delete takes row 2 out, so each
            // round begins with freshly loaded rows.
            await(model->loadTranscripts());
            json detail = rowJson(Row{2});
            detail.update(facts);
            // The answer must be in place before the selection below asks for the detail. It gives
            // the selected detail the same facts as the summary passed in, which the rating round
            // relies on.
            server.once("GET", "/v1/transcript/t-2", Reply::json(200, {{"transcript", detail}}));
            selectAndSettle(Row{2});
            // An empty text replaces the banner of the round before, which could otherwise be
            // taken for the result of this one.
            model->showDetailBanner(QString());
            server.clearRequests();

            operation.run(transcript(2, facts));
            const bool refused = &facts == &denied || facts == denied;
            // Zero requests prove that the refusal was made locally. An allowed operation must
            // send exactly one, whatever the service then answers.
            EXPECT_EQ(serviceRequests(), refused ? 0 : 1);
            if (refused)
                EXPECT_EQ(banner(), operation.refusal);
            else
                EXPECT_NE(banner(), operation.refusal);
        }
    }
}

// Rename reports its own refusals by throwing a RenameError with a code, unlike the other edits,
// which put a text in the banner.
TEST_F(TranscriptEditsTest, RenameChecksAndTrimsBeforeSending)
{
    // Returns the code of a RenameError, or nothing if the rename went through. Any other
    // exception leaves the helper and fails the test.
    const auto renameError = [&](const TranscriptSummary &t, const QString &headline) -> std::optional<int> {
        try {
            await(model->renameTranscript(t, headline));
        } catch (const RenameError &error) {
            return error.code();
        }
        return std::nullopt;
    };
    // The codes look like HTTP statuses but are made here: 403 for a denied edit right, 400 for a
    // headline that is empty once trimmed. The count of zero below confirms that neither attempt
    // was sent.
    EXPECT_EQ(renameError(transcript(2, {{"effectivePermissions", {{"edit", false}}}}), QStringLiteral("New")), 403);
    EXPECT_EQ(renameError(transcript(2), QStringLiteral("   ")), 400);
    EXPECT_EQ(serviceRequests(), 0);

    // Selecting row 2 creates the second and third copy of its headline, so the checks below can
    // see that all of them follow the rename.
    selectAndSettle(Row{2});
    await(model->renameTranscript(transcript(2), QStringLiteral(" New ")));
    EXPECT_EQ(lastBody(actionRoute), json({{"action", "rename"}, {"headline", "New"}}));
    EXPECT_EQ(model->transcripts()[1].headline, QStringLiteral("New"));
    EXPECT_EQ(model->selectedTranscriptSummary()->headline, QStringLiteral("New"));
    EXPECT_EQ(model->selectedTranscriptDetail()->headline, QStringLiteral("New"));

    // A refusal of the service is thrown on, and nothing changes here.
    server.once("POST", actionRoute, Reply::json(500, {{"message", "No"}}));
    // The service's failure arrives as an APIError, not a RenameError, so a caller can tell it
    // from a local refusal. The headline stays "New" because the copies change only after a
    // success.
    EXPECT_THROW(await(model->renameTranscript(transcript(2), QStringLiteral("Other"))), APIError);
    EXPECT_EQ(model->transcripts()[1].headline, QStringLiteral("New"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to rename transcript t-2: No")).size(), 1);
}

// With the favourites filter on, an unstarred row no longer belongs in the list and leaves it at
// once. When the service then fails, the star comes back on the selected copy, but the row is not
// put back in the list.
TEST_F(TranscriptEditsTest, UnstarringUnderFavouritesIsOptimisticAndAFailureRestoresOnlyTheRemainingCopies)
{
    await(model->selectLibraryFilter(std::nullopt, true));
    ASSERT_EQ(listedIds(), QStringList({QStringLiteral("3"), QStringLiteral("1")}));
    selectAndSettle(Row{3, true, {QStringLiteral("c-1")}});
    // Holding the failure keeps the operation halfway, so the optimistic state can be checked
    // before the rollback.
    auto gate = holdNext("POST", actionRoute, [](const RecordedRequest &) { return Reply::json(500, {{"message", "Down"}}); });

    bool done = false;
    // The coroutine gets all it needs as parameters, because the lambda object is gone at the end
    // of this statement while the coroutine is still suspended. The summary is copied into its
    // frame; the model and the flag are references and must outlive it, hence the wait for done.
    [](TranscriptListViewModel &m, TranscriptSummary t, bool &finished) -> QCoro::Task<void> {
        co_await m.toggleStar(t);
        finished = true;
    }(*model, model->transcripts()[0], done);
    // This is checked before the request is answered, so the change cannot come from the service.
    EXPECT_EQ(listedIds(), QStringList({QStringLiteral("1")}));
    EXPECT_FALSE(model->selectedTranscriptSummary()->isStarred);
    ASSERT_TRUE(waitUntil([&] { return requestCount("POST", actionRoute) == 1; }));
    EXPECT_EQ(lastBody(actionRoute), json({{"action", "unstar"}}));
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    EXPECT_TRUE(model->selectedTranscriptSummary()->isStarred);
    // Row 3 stays away after the failure, since only copies that still exist are restored.
    EXPECT_EQ(listedIds(), QStringList({QStringLiteral("1")}));
    EXPECT_EQ(banner(), QStringLiteral("Down"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to unstar transcript t-3: Down")).size(), 1);
}

// Deleting takes the row out of the list, clears the selection and lowers the total by one, but
// not below zero: 3 becomes 2, 0 stays 0, and an unknown total stays unknown. The banner speaks of
// the trash only if the answer says "trashed": true.
TEST_F(TranscriptEditsTest, DeleteRemovesTheRowCountsDownAndTellsOfTheTrash)
{
    struct Case {
        const char *name;
        json answer;
        std::optional<qint64> countBefore;
        std::optional<qint64> countAfter;
        QString banner;
    };
    const Case cases[] = {
        {"trashed", {{"trashed", true}}, 3, 2, QStringLiteral("Transcript moved to organization trash for 30 days.")},
        {"not trashed, count 0", {{"trashed", false}}, 0, 0, QString()},
        {"no count", json::object(), std::nullopt, std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json page = {{"transcripts", {rowJson(Row{3}), rowJson(Row{2}), rowJson(Row{1})}}, {"has_more", false}};
        // For an unknown total the key is left out altogether, so the model has nothing to read.
        if (c.countBefore)
            page["count"] = *c.countBefore;
        server.once("GET", "/v1/transcript/list/", Reply::json(200, page));
        await(model->loadTranscripts());
        // The total must have been taken over from the page, or the comparison after the delete
        // would prove nothing.
        ASSERT_EQ(model->totalCount(), c.countBefore);
        selectAndSettle(Row{2});
        model->showDetailBanner(QString());
        server.once("POST", actionRoute, Reply::json(200, c.answer));

        // The summary is built anew here, so the row and the selection have to be found by their
        // id, not by being the same object.
        await(model->deleteTranscript(transcript(2)));
        EXPECT_EQ(lastBody(actionRoute), json({{"action", "delete"}}));
        EXPECT_EQ(listedIds(), QStringList({QStringLiteral("3"), QStringLiteral("1")}));
        EXPECT_EQ(model->selectedTranscriptSummary(), std::nullopt);
        EXPECT_EQ(model->totalCount(), c.countAfter);
        // No banner and an empty banner are treated alike, because the test itself cleared it with
        // an empty text.
        EXPECT_EQ(banner().value_or(QString()), c.banner);
    }
}

// An answer that comes after the workspace has changed belongs to the old context. It must not
// touch the list or show a banner, nor be logged as a failure.
TEST_F(TranscriptEditsTest, AWorkspaceChangeDuringAnOperationAppliesNothing)
{
    // Runs an operation up to its held request, changes the workspace, lets the answer go and
    // returns what the operation threw, if anything. The answer is a failure on purpose: if it
    // were still handled, it would leave a banner and a "Failed to" line in the log.
    const auto duringChange = [&](const QByteArray &pattern, auto operation) {
        auto gate = holdNext("POST", pattern, [](const RecordedRequest &) { return Reply::json(500, {{"message", "X"}}); });
        bool done = false;
        std::exception_ptr thrown;
        // The callable is taken by value so that it lives in the coroutine's frame, and exceptions
        // are stored because nobody awaits this task.
        [](auto run, bool &finished, std::exception_ptr &error) -> QCoro::Task<void> {
            try {
                co_await run();
            } catch (...) {
                error = std::current_exception();
            }
            finished = true;
        }(operation, done, thrown);
        // The request has to be at the service before the workspace changes, so that the change
        // falls between sending and answering.
        EXPECT_TRUE(waitUntil([&] { return int(server.requests("POST", pattern).size()) >= 1; }));
        switchWorkspace();
        gate->release();
        EXPECT_TRUE(waitUntil([&] { return done; }));
        // Without this the next operation on the same route would find the old request and stop
        // waiting before its own was sent.
        server.clearRequests();
        return thrown;
    };
    const std::exception_ptr renameError =
        duringChange(actionRoute, [&] { return model->renameTranscript(transcript(2), QStringLiteral("New")); });
    // The caller of rename gets a cancellation instead of the service's error, so it can end
    // quietly.
    EXPECT_TRUE(isCancellation(renameError));
    // Row 2 starts unstarred and is starred before the answer. After the change the star is
    // neither confirmed nor rolled back.
    duringChange(actionRoute, [&] { return model->toggleStar(transcript(2)); });
    EXPECT_TRUE(model->transcripts()[1].isStarred) << "the optimistic state stays";
    duringChange(actionRoute, [&] { return model->archiveTranscript(transcript(1)); });
    duringChange(collectionRoute, [&] {
        // Summary and collection are parameters by value, so both last until assignCollection has
        // ended. Its result is dropped.
        return [](TranscriptListViewModel &m, TranscriptSummary t, TranscriptCollection c) -> QCoro::Task<void> {
            co_await m.assignCollection(t, c);
        }(*model, transcript(1), listedCollection(QStringLiteral("c-2")));
    });
    EXPECT_EQ(listedIds(), QStringList({QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}));
    EXPECT_EQ(banner(), std::nullopt);
    EXPECT_TRUE(log.linesContaining(QStringLiteral("Failed to ")).isEmpty());
    // The mark for a running collection change is removed even though its answer is ignored;
    // otherwise that transcript would refuse further changes.
    EXPECT_TRUE(model->updatingCollectionTranscripts().isEmpty());
}

// The operation follows from the row's present membership: a collection it is in gives "remove",
// one it is not in gives "add", and no collection gives "replace" without a collection_uuid.
TEST_F(TranscriptEditsTest, CollectionChangeChoosesItsOperationAndIsOnePerTranscript)
{
    // The answer names c-2 whatever was asked, which lets the test tell the service's list from a
    // local guess.
    server.on("POST", collectionRoute, Reply::json(200, {{"collections", json::array({{{"uuid", "c-2"}, {"name", "Two"}}})}}));
    struct Case {
        int transcript;
        std::optional<QString> collection;
        json body;
    };
    const Case cases[] = {
        {3, QStringLiteral("c-1"), {{"collection_uuid", "c-1"}, {"operation", "remove"}}},
        {2, QStringLiteral("c-1"), {{"collection_uuid", "c-1"}, {"operation", "add"}}},
        {1, std::nullopt, {{"operation", "replace"}}},
    };
    for (const Case &c : cases) {
        const auto collection = c.collection ? std::optional(listedCollection(*c.collection)) : std::nullopt;
        // Ids 3, 2, 1 map to indices 0, 1, 2. The row comes from the model because its collections
        // decide the operation.
        const TranscriptSummary row = model->transcripts()[3 - c.transcript];
        EXPECT_TRUE(await(model->assignCollection(row, collection)));
        EXPECT_EQ(lastBody(collectionRoute), c.body);
        // Adding c-1 to row 2 still ends with c-2 in the row: the collections are taken from the
        // answer, not worked out from the request.
        EXPECT_EQ(model->transcripts()[3 - c.transcript].collections.value(0).uuid, QStringLiteral("c-2"));
    }

    // While one change is held, a second of the same transcript is refused without a request.
    auto gate = holdNext("POST", collectionRoute, [](const RecordedRequest &) {
        return Reply::json(200, {{"collections", json::array()}});
    });
    // Empty means the change has not returned yet, so the wait below can tell that apart from a
    // returned false.
    std::optional<bool> first;
    [](TranscriptListViewModel &m, TranscriptSummary t, TranscriptCollection c, std::optional<bool> &result) -> QCoro::Task<void> {
        result = co_await m.assignCollection(t, c);
    }(*model, model->transcripts()[1], listedCollection(QStringLiteral("c-1")), first);
    // Three requests came from the cases above; the held one is the fourth.
    ASSERT_TRUE(waitUntil([&] { return requestCount("POST", collectionRoute) == 4; }));
    EXPECT_TRUE(model->updatingCollectionTranscripts().contains(QStringLiteral("t-2")));
    EXPECT_FALSE(await(model->assignCollection(model->transcripts()[1], listedCollection(QStringLiteral("c-2")))));
    EXPECT_EQ(requestCount("POST", collectionRoute), 4);

    // The collections are reloaded before the others are told.
    int collectionLoadsWhenTold = -1;
    QObject receiver;
    // The receiver ties the connection to this test. The hub lives on after it, and once the
    // receiver is destroyed the lambda, which refers to local variables, is no longer called.
    QObject::connect(
        &NotificationHub::instance(), &NotificationHub::notified, &receiver, [&](const QString &name, const QVariantMap &) {
            if (name == QStringLiteral("quendel.collectionsDidChange"))
                collectionLoadsWhenTold = requestCount("GET", "/v1/collections");
        });
    // Taken before the release, because the reload follows the answer. Comparing with this number
    // keeps earlier reloads out of the result.
    const int loadsBefore = requestCount("GET", "/v1/collections");
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return first.has_value(); }));
    EXPECT_TRUE(*first);
    // The notice is posted on the next turn of the event loop, which may come after the change returns.
    ASSERT_TRUE(waitUntil([&] { return collectionLoadsWhenTold != -1; }));
    EXPECT_EQ(collectionLoadsWhenTold, loadsBefore + 1);
    EXPECT_TRUE(model->updatingCollectionTranscripts().isEmpty());
}

// The two workspace ids are compared without regard to letter case, so TEAM-1 and team-1 match. A
// transcript of workspace "other" is refused before sending, and the count stays at 1.
TEST_F(TranscriptEditsTest, ForeignWorkspaceCollectionIsRefusedButLetterCaseDoesNotCount)
{
    TranscriptCollection collection = listedCollection(QStringLiteral("c-2"));
    collection.workspaceUUID = QStringLiteral("TEAM-1");
    server.on("POST", collectionRoute, Reply::json(200, {{"collections", json::array()}}));
    EXPECT_TRUE(await(model->assignCollection(transcript(2, {{"workspaceUUID", "team-1"}}), collection)));
    EXPECT_FALSE(await(model->assignCollection(transcript(2, {{"workspaceUUID", "other"}}), collection)));
    EXPECT_EQ(banner(), QStringLiteral("Choose a collection owned by the same workspace as this transcript."));
    EXPECT_EQ(requestCount("POST", collectionRoute), 1);
}

// No transcript is selected at first, and rating works all the same. Once one is selected, its
// detail can forbid the rating.
TEST_F(TranscriptEditsTest, RatingSendsItsBodyAndReportsAFailure)
{
    // The id is trimmed to "t-2", and feedback made only of spaces counts as none, so its key is
    // missing from the body.
    EXPECT_TRUE(await(model->rateTranscript(QStringLiteral(" t-2 "), QStringLiteral("summary"),
                                            TranscriptContentRating::Dislike, QStringLiteral("   "))));
    // The raw text is compared because it also fixes the order of the keys, which a comparison of
    // parsed objects would ignore.
    EXPECT_EQ(QString::fromStdString(server.requests("POST", "/v1/rate").last().body.toStdString()),
              QStringLiteral(R"({"transcript_uuid":"t-2","type":"summary","rate":"dislike","feedback_type":"dislike"})"));
    EXPECT_TRUE(await(model->rateTranscript(QStringLiteral("t-2"), QStringLiteral("summary"),
                                            TranscriptContentRating::Like, QStringLiteral(" Good "))));
    EXPECT_EQ(lastBody("/v1/rate"),
              json({{"transcript_uuid", "t-2"}, {"type", "summary"}, {"rate", "like"}, {"feedback_type", "like"},
                    {"feedback", "Good"}}));

    // An id that is empty after trimming returns false without a request, so the count stays at 2.
    EXPECT_FALSE(await(model->rateTranscript(QStringLiteral("  "), QStringLiteral("summary"),
                                             TranscriptContentRating::Like, std::nullopt)));
    EXPECT_EQ(requestCount("POST", "/v1/rate"), 2);

    // The selected detail decides, although the selected row would allow.
    json detail = rowJson(Row{2});
    detail["effectivePermissions"] = {{"rate", false}};
    server.once("GET", "/v1/transcript/t-2", Reply::json(200, {{"transcript", detail}}));
    selectAndSettle(Row{2});
    EXPECT_FALSE(await(model->rateTranscript(QStringLiteral("t-2"), QStringLiteral("summary"),
                                             TranscriptContentRating::Like, std::nullopt)));
    EXPECT_EQ(banner(), QStringLiteral("Your workspace role cannot rate this transcript result."));
    EXPECT_EQ(requestCount("POST", "/v1/rate"), 2);

    // Clearing the selection removes the detail that denied the rating, so this attempt reaches
    // the service and meets its failure.
    model->clearSelectedTranscript();
    server.once("POST", "/v1/rate", Reply::json(500, {{"message", "X"}}));
    EXPECT_FALSE(await(model->rateTranscript(QStringLiteral("t-2"), QStringLiteral("summary"),
                                             TranscriptContentRating::Like, std::nullopt)));
    // The banner shows a fixed text; the service's own message goes only to the log.
    EXPECT_EQ(banner(), QStringLiteral("Unable to send feedback."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Failed to rate transcript t-2 content type=summary rating=like: X")).size(), 1);
}

} // namespace
