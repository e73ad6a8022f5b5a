// The Ask screen over its own model against a scripted Ask service: what it shows for the model's
// state, what each gesture asks of the model, its sheets and its reaction to the window going to
// the background.

#include "ask/screen/askquendelview.h"

#include "../engine/askfixture.h"
#include "ask/screen/askcomposerview.h"
#include "ask/screen/askhistorysheet.h"
#include "ask/screen/askhomesurface.h"
#include "ask/screen/askmessagerow.h"
#include "ask/screen/askscopepicker.h"
#include "ask/screen/asksuggestionchip.h"
#include "ask/screen/asksourceview.h"
#include "api/apierror.h"
#include "transcripts/librarypanel/renamedialog.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <limits>

using namespace quendel;
using namespace quendel::ask;
using namespace quendel::test;

namespace {

class AskQuendelViewTest : public AskTest {
protected:
    void SetUp() override
    {
        serve("GET", "bootstrap", {{"available", true}, {"transcript_count", 4}});
        serve("GET", "conversations", {{"items", json::array()}});
    }

    void TearDown() override
    {
        view.reset();
        processEventsFor(std::chrono::milliseconds(20));
    }

    /// Makes the page in a window of its own and shows it.
    AskQuendelView &show()
    {
        AskQuendelView::Actions actions;
        actions.onRecord = [this] { ++recordCalls; };
        actions.onLibrary = [this] { ++libraryCalls; };
        actions.onOpenTranscript = [this](const AskCitation &citation) {
            opened << citation;
            if (openFails)
                throw APIError::serverError(404, QStringLiteral("Transcript unavailable."));
        };
        view = std::make_unique<AskQuendelView>(*client, actions, clock);
        view->resize(900, 700);
        view->show();
        EXPECT_TRUE(waitForRequests("GET", "bootstrap", 1));
        EXPECT_TRUE(waitUntil([&] { return view->model().transcriptCount().has_value(); }));
        return *view;
    }

    /// Opens conversation "c", whose answer is still being written, and returns its event stream.
    std::shared_ptr<standin::ReplyStream> openStreamingConversation()
    {
        serveEventStreams();
        serve("GET", "conversations/c",
              conversation("c", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "", "running")}),
                           run("r", "running")));
        await(view->model().openConversation(QStringLiteral("c")));
        return waitForStream(1);
    }

    /// Types `text` into the shown composer.
    void type(const QString &text) { view->composer()->setDraft(text); }

    std::unique_ptr<AskQuendelView> view;
    QList<AskCitation> opened;
    bool openFails = false;
    int recordCalls = 0;
    int libraryCalls = 0;
};

TEST_F(AskQuendelViewTest, ShownItLoadsTheBootstrapAndShowsTheHomeSurface)
{
    AskQuendelView &page = show();
    EXPECT_TRUE(page.showsHome());
    EXPECT_EQ(page.homeSurface()->stateBlock(), AskHomeSurface::StateBlock::none);
    EXPECT_TRUE(page.homeSurface()->showsSuggestions()) << "four recordings offer the suggestions";
    EXPECT_FALSE(page.bannerText());

    page.homeSurface()->libraryRequested();
    page.homeSurface()->recordRequested();
    EXPECT_EQ(libraryCalls, 1);
    EXPECT_EQ(recordCalls, 1);
}

TEST_F(AskQuendelViewTest, ADraftThatCannotGoStaysInTheComposer)
{
    AskQuendelView &page = show();
    type(QStringLiteral(" \n\t "));
    page.submitDraft();
    EXPECT_EQ(page.draft(), QStringLiteral(" \n\t "));

    serve("GET", "bootstrap", {{"available", false}});
    await(page.model().bootstrap());
    type(QStringLiteral("Why?"));
    page.submitDraft();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(page.draft(), QStringLiteral("Why?"));
    EXPECT_EQ(requestCount("POST", "conversations"), 0);
    EXPECT_EQ(page.homeSurface()->stateBlock(), AskHomeSurface::StateBlock::unavailable);
}

TEST_F(AskQuendelViewTest, SendingEmptiesTheComposerAndOnlyTheLastRowIsActiveWhileBusy)
{
    serveEventStreams();
    serve("POST", "conversations", conversation("n", json::array()));
    serve("POST", "conversations/n/messages", run("r", "running"));
    serve("GET", "conversations/n",
          conversation("n", json::array({message("q", "user", "  hi ", "complete"), message("a", "assistant", "", "running")}),
                       run("r", "running")));
    AskQuendelView &page = show();
    type(QStringLiteral("  hi "));
    page.submitDraft();
    EXPECT_EQ(page.draft(), QString());
    EXPECT_EQ(page.composer()->draft(), QString());

    const auto stream = waitForStream(1);
    ASSERT_TRUE(waitUntil([&] { return page.messageRows().size() == 2; }));
    EXPECT_FALSE(page.showsHome());
    const QList<AskMessageRow *> rows = page.messageRows();
    EXPECT_EQ(rows[0]->message().text, QStringLiteral("  hi "));
    EXPECT_TRUE(page.model().isBusy());
    EXPECT_FALSE(rows[0]->showsThinking());
    EXPECT_TRUE(rows[1]->showsThinking()) << "the active last answer thinks";
    EXPECT_TRUE(page.composer()->isBusy());
    EXPECT_EQ(page.draft(), QString()) << "a send that worked leaves the composer empty";

    serve("GET", "conversations/n",
          conversation("n", json::array({message("q", "user", "  hi ", "complete"), message("a", "assistant", "Done.", "complete")}),
                       run("r", "complete")));
    stream->writeEvent(R"({"text":"Done."})", "snapshot");
    stream->writeEvent(R"({"state":"complete"})", "done");
    ASSERT_TRUE(waitUntil([&] { return !page.model().isBusy(); }));
    EXPECT_FALSE(page.messageRows()[1]->showsThinking()) << "no row is active once the run ended";
    EXPECT_EQ(page.messageRows()[1], rows[1]) << "the answer's row keeps its identity";
}

TEST_F(AskQuendelViewTest, ASuggestionGoesAsItsPromptAndLeavesTheDraftAlone)
{
    serve("POST", "conversations", conversation("n", json::array()));
    serve("POST", "conversations/n/messages", run("r", "complete"));
    serve("GET", "conversations/n", conversation("n", json::array({message("q", "user", "Weekly", "complete")}), run("r", "complete")));
    AskQuendelView &page = show();
    type(QStringLiteral("half typed"));
    page.homeSurface()->chips().first()->click();
    ASSERT_TRUE(waitForRequests("POST", "conversations/n/messages", 1));
    EXPECT_EQ(json::parse(requests("POST", "conversations/n/messages").first().body.toStdString())["query"],
              "Summarize my conversations from this week.");
    EXPECT_EQ(page.draft(), QStringLiteral("half typed"));
}

TEST_F(AskQuendelViewTest, EarlierMessagesShowOnlyWhenTheServiceMayHaveMore)
{
    json full = json::array();
    for (int index = 0; index < int(AskQuendelModel::fullPageSize); ++index)
        full.push_back(message(std::string("m").append(std::to_string(index)), index % 2 ? "assistant" : "user", "Text", "complete"));
    serve("GET", "conversations/full", conversation("full", full));
    serve("GET", "conversations/short", conversation("short", json::array({message("q", "user", "Why?", "complete")})));
    serve("GET", "conversations/{id}/messages", {{"messages", json::array()}, {"has_more", false}});
    AskQuendelView &page = show();
    await(page.model().openConversation(QStringLiteral("short")));
    EXPECT_FALSE(page.earlierMessagesButton()->isVisibleTo(&page));
    await(page.model().openConversation(QStringLiteral("full")));
    ASSERT_TRUE(page.earlierMessagesButton()->isVisibleTo(&page));
    EXPECT_EQ(page.messageRows().size(), int(AskQuendelModel::fullPageSize));
    page.earlierMessagesButton()->click();
    ASSERT_TRUE(waitForRequests("GET", "conversations/{id}/messages", 1));
    EXPECT_EQ(requests("GET", "conversations/{id}/messages").first().target,
              QByteArray("/v1/ask/conversations/full/messages?before=m0"));
}

TEST_F(AskQuendelViewTest, AFailedSendPutsTheQuestionBackAndShowsTheError)
{
    serve("POST", "conversations", conversation("n", json::array()));
    serve("POST", "conversations/n/messages", {{"description", "question_in_progress"}}, 409);
    AskQuendelView &page = show();
    type(QStringLiteral("  hi "));
    page.submitDraft();
    ASSERT_TRUE(waitUntil([&] { return page.bannerText().has_value(); }));
    EXPECT_EQ(page.draft(), QStringLiteral("  hi "));
    EXPECT_EQ(page.composer()->draft(), QStringLiteral("  hi "));
    EXPECT_EQ(*page.bannerText(), QStringLiteral("A question is already being answered. Open it from conversation history."));
    EXPECT_TRUE(page.tryAgainButton()->isVisibleTo(&page));
}

TEST_F(AskQuendelViewTest, TheScopeTitleNamesTheMatchingOptionAndAStartDate)
{
    const QList<AskScopeOption> options = {
        {QStringLiteral("all"), QStringLiteral("All accessible recordings"), AskScope()},
        {QStringLiteral("c:W:C"), QStringLiteral("Calls"), AskScope{QStringLiteral("collection"), QStringLiteral("W"), QStringLiteral("C"), std::nullopt, std::nullopt, std::nullopt}},
    };
    AskScope allFrom;
    allFrom.dateFrom = 1'700'000'000;
    AskScope calls = options[1].scope;
    calls.dateTo = 1'700'000'000;
    AskScope otherCollection = options[1].scope;
    otherCollection.collectionUuid = QStringLiteral("D");
    AskScope callsInWorkspaceOnly = options[1].scope;
    callsInWorkspaceOnly.collectionUuid.reset();
    const struct {
        AskScope scope;
        QString title;
    } cases[] = {
        {AskScope(), QStringLiteral("All recordings")},
        {allFrom, QStringLiteral("All recordings \u00B7 Custom dates")},
        {calls, QStringLiteral("Calls")},
        {otherCollection, QStringLiteral("All recordings")},
        {callsInWorkspaceOnly, QStringLiteral("All recordings")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(askScopeTitle(c.scope, options), c.title) << c.title.toStdString();
}

TEST_F(AskQuendelViewTest, ACitationWithAUsableTimeOpensItsTranscriptAndAnyOtherTheSourceSheet)
{
    serve("GET", "sources/{id}", {{"title", "T"}, {"items", json::array({{{"text", "Passage"}}})}});
    AskQuendelView &page = show();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::optional<double> startMs;
        bool fails;
        bool opensTranscript;
    } cases[] = {
        {0.0, false, true},   {90500.0, false, true}, {std::nullopt, false, false},
        {-1.0, false, false}, {nan, false, false},    {infinity, false, false},
        {5000.0, true, false},
    };
    int number = 0;
    for (const auto &c : cases) {
        AskCitation citation;
        citation.number = ++number;
        citation.transcriptUuid = QStringLiteral("t1");
        citation.workspaceUuid = QStringLiteral("w1");
        citation.startMs = c.startMs;
        openFails = c.fails;
        opened.clear();
        page.openCitation(citation);
        const std::string label = "case " + std::to_string(number);
        EXPECT_EQ(page.sourceSheet() == nullptr, c.opensTranscript) << label;
        EXPECT_EQ(opened.size(), c.startMs && std::isfinite(*c.startMs) && *c.startMs >= 0 ? 1 : 0) << label;
        if (page.sourceSheet()) {
            EXPECT_EQ(page.citation()->number, number) << label;
            page.sourceSheet()->closeSheet();
            ASSERT_TRUE(waitUntil([&] { return page.sourceSheet() == nullptr; }));
            EXPECT_FALSE(page.citation()) << "closing the sheet forgets the citation";
        }
    }
}

TEST_F(AskQuendelViewTest, TheSourceSheetReadsTheCitedTranscriptFromItsWorkspace)
{
    serve("GET", "sources/{id}", {{"title", "T"}, {"items", json::array({{{"text", "Passage"}}})}});
    AskQuendelView &page = show();
    AskCitation citation;
    citation.number = 1;
    citation.transcriptUuid = QStringLiteral("t1");
    citation.workspaceUuid = QStringLiteral("w1");
    page.openCitation(citation);
    ASSERT_TRUE(waitForRequests("GET", "sources/{id}", 1));
    EXPECT_EQ(requests("GET", "sources/{id}").first().target, QByteArray("/v1/ask/sources/t1?workspace_uuid=w1&offset=0"));
    ASSERT_TRUE(waitUntil([&] { return page.sourceSheet()->model().text() == QStringLiteral("Passage"); }));
}

TEST_F(AskQuendelViewTest, TryAgainRetriesAnEndedRunAndOtherwiseReloads)
{
    serve("POST", "runs/{id}/retry", run("r", "complete"));
    AskQuendelView &page = show();
    const struct {
        const char *state;
        bool retries;
    } cases[] = {{"failed", true}, {"cancelled", true}, {"complete", false}, {"", false}};
    for (const auto &c : cases) {
        // An empty state stands for a conversation without a run.
        const std::string state = c.state;
        serve("GET", "conversations/c",
              conversation("c", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "No.", "complete")}),
                           state.empty() ? json() : run("r", state)));
        await(page.model().openConversation(QStringLiteral("c")));
        // A history page that fails puts an error on the banner.
        serveOnce("GET", "conversations", {{"message", "down"}}, 500);
        await(page.model().loadHistory(false));
        ASSERT_TRUE(page.bannerText()) << c.state;
        ASSERT_TRUE(page.tryAgainButton()->isVisibleTo(&page)) << c.state;
        const int retries = requestCount("POST", "runs/{id}/retry");
        const int opens = requestCount("GET", "conversations/c");
        page.tryAgainButton()->click();
        if (c.retries)
            EXPECT_TRUE(waitForRequests("POST", "runs/{id}/retry", retries + 1)) << c.state;
        else
            EXPECT_TRUE(waitForRequests("GET", "conversations/c", opens + 1)) << c.state << " reloads the conversation";
        processEventsFor(std::chrono::milliseconds(30));
        EXPECT_EQ(requestCount("POST", "runs/{id}/retry"), retries + (c.retries ? 1 : 0)) << c.state;
        page.model().startNewConversation();
    }
}

TEST_F(AskQuendelViewTest, TryAgainHidesForAGuardrailRunAndABlockedAccountWhileTheErrorShows)
{
    AskQuendelView &page = show();
    json guarded = run("r", "failed");
    guarded["error_code"] = "guardrail_rephrase";
    serve("GET", "conversations/c",
          conversation("c", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "", "failed")}),
                       guarded));
    await(page.model().openConversation(QStringLiteral("c")));
    serveOnce("GET", "conversations", {{"message", "down"}}, 500);
    await(page.model().loadHistory(false));
    ASSERT_TRUE(page.bannerText());
    EXPECT_FALSE(page.tryAgainButton()->isVisibleTo(&page)) << "a guardrail refusal is not retried";

    page.model().startNewConversation();
    serve("POST", "conversations", {{"description", "account_suspended"}}, 403);
    type(QStringLiteral("Why?"));
    page.submitDraft();
    ASSERT_TRUE(waitUntil([&] { return page.model().isAccountBlocked(); }));
    ASSERT_TRUE(waitUntil([&] { return page.bannerText().has_value(); }));
    EXPECT_FALSE(page.tryAgainButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.inputAvailable());
    EXPECT_EQ(page.homeSurface()->stateBlock(), AskHomeSurface::StateBlock::unavailable);
}

TEST_F(AskQuendelViewTest, TheHistorySheetLoadsOnEveryShowingAndDeletesAtOnce)
{
    AskQuendelView &page = show();
    ASSERT_TRUE(waitForRequests("GET", "conversations", 1));
    const int loads = requestCount("GET", "conversations");
    json first = conversation("h1", nullptr);
    first["title"] = "";
    json blanks = conversation("h2", nullptr);
    blanks["title"] = "  ";
    serve("GET", "conversations", {{"items", json::array({first, blanks})}, {"next_offset", 2}});
    serve("DELETE", "conversations/{id}", {{"deleted", true}});

    page.presentHistory();
    AskHistorySheet *sheet = page.historySheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->rowTitles().size() == 2; }));
    EXPECT_EQ(requests("GET", "conversations").last().target, QByteArray("/v1/ask/conversations?offset=0"));
    EXPECT_EQ(sheet->rowTitles(), QStringList({QStringLiteral("New conversation"), QStringLiteral("  ")}));
    EXPECT_TRUE(sheet->loadMoreButton()->isVisibleTo(sheet));
    EXPECT_GE(sheet->minimumWidth(), 300);
    EXPECT_GE(sheet->minimumHeight(), 350);

    serve("GET", "conversations", {{"items", json::array({blanks})}});
    sheet->deleteRow(0);
    ASSERT_TRUE(waitForRequests("DELETE", "conversations/{id}", 1));
    EXPECT_EQ(requests("DELETE", "conversations/{id}").first().rawPath, QByteArray("/v1/ask/conversations/h1"));
    ASSERT_TRUE(waitUntil([&] { return sheet->rowTitles().size() == 1; }));
    EXPECT_TRUE(sheet->isVisible()) << "deleting keeps the sheet open";
    EXPECT_FALSE(sheet->loadMoreButton()->isVisibleTo(sheet)) << "no next offset, no more to load";

    sheet->doneButton()->click();
    EXPECT_FALSE(sheet->isVisible());
    const int beforeSecondShowing = requestCount("GET", "conversations");
    page.presentHistory();
    EXPECT_TRUE(waitForRequests("GET", "conversations", beforeSecondShowing + 1)) << "each showing loads page 1";
    EXPECT_GT(beforeSecondShowing, loads);
}

TEST_F(AskQuendelViewTest, ChoosingAPastConversationClosesTheSheetAndOpensIt)
{
    serve("GET", "conversations", {{"items", json::array({conversation("h1", nullptr)})}});
    serve("GET", "conversations/h1",
          conversation("h1", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "No.", "complete")})));
    AskQuendelView &page = show();
    page.presentHistory();
    AskHistorySheet *sheet = page.historySheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->rowTitles().size() == 1; }));
    sheet->chooseRow(0);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(waitUntil([&] { return page.messageRows().size() == 2; }));
    EXPECT_EQ(page.model().conversationID(), QStringLiteral("h1"));
}

TEST_F(AskQuendelViewTest, ChoosingAScopeStartsANewConversationWithItAndClosesTheSheet)
{
    serve("GET", "bootstrap",
          {{"available", true}, {"transcript_count", 2}, {"workspaces", json::array({{{"uuid", "W"}, {"name", "Team"}}})}});
    serve("GET", "scope-transcripts", {{"items", json::array()}});
    serve("GET", "conversations/c",
          conversation("c", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "No.", "complete")})));
    AskQuendelView &page = show();
    ASSERT_TRUE(waitUntil([&] { return page.model().options().size() == 2; }));
    await(page.model().openConversation(QStringLiteral("c")));
    ASSERT_FALSE(page.showsHome());

    page.composer()->scopeRequested();
    AskScopePicker *picker = page.scopePicker();
    ASSERT_NE(picker, nullptr);
    picker->select(QStringLiteral("w:W"));
    picker->startConversation();
    EXPECT_EQ(page.model().scope().workspaceUuid, QStringLiteral("W"));
    EXPECT_FALSE(page.model().conversationID()) << "the open conversation ended";
    EXPECT_TRUE(page.showsHome());
    EXPECT_EQ(page.scopeTitle(), QStringLiteral("Team"));
    EXPECT_EQ(page.composer()->scopeButton()->text(), QStringLiteral("Team"));
    ASSERT_TRUE(waitUntil([&] { return page.scopePicker() == nullptr; })) << "the sheet closed";
}

TEST_F(AskQuendelViewTest, MinimisingStopsTheStreamAndRestoringReopensTheConversation)
{
    AskQuendelView &page = show();
    const auto first = openStreamingConversation();
    ASSERT_TRUE(first->waitUntilAttached());
    ASSERT_FALSE(page.showsHome());

    QWindow *window = page.windowHandle();
    ASSERT_NE(window, nullptr);
    window->showMinimized();
    EXPECT_TRUE(first->waitUntilClosed(std::chrono::seconds(5))) << "the stream's connection closed";
    ASSERT_TRUE(waitUntil([&] { return page.showsHome(); }));
    EXPECT_EQ(page.model().conversationID(), QStringLiteral("c")) << "the conversation stays open";

    const int opens = requestCount("GET", "conversations/c");
    window->showNormal();
    ASSERT_TRUE(waitForRequests("GET", "conversations/c", opens + 1));
    const auto second = waitForStream(2);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->waitUntilAttached()) << "the stream resumed";
    ASSERT_TRUE(waitUntil([&] { return !page.showsHome(); }));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requestCount("GET", "conversations/c"), opens + 1) << "coming back reloads once";
}

TEST_F(AskQuendelViewTest, HidingThePageStopsTheStreamAndShowingItAgainReloads)
{
    AskQuendelView &page = show();
    const auto first = openStreamingConversation();
    page.hide();
    EXPECT_TRUE(first->waitUntilClosed(std::chrono::seconds(5)));
    EXPECT_TRUE(page.model().messages().isEmpty());
    page.show();
    EXPECT_TRUE(waitForStream(2) != nullptr);
    ASSERT_TRUE(waitUntil([&] { return page.messageRows().size() == 2; }, std::chrono::seconds(2)))
        << page.messageRows().size() << " rows, " << page.model().messages().size() << " messages, showsHome " << page.showsHome() << " visible " << page.isVisible();
}

} // namespace
