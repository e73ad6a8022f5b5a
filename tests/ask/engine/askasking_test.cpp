// Asking a question (creating the conversation first, idempotency keys, the guards), cancelling
// the answer and retrying it.

#include "askfixture.h"

#include <QTimeZone>

using namespace quendel;
using namespace quendel::ask;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

// Drives the model as the screen would. Replies are registered per test, and a newer route or a
// one-time reply takes precedence over the older ones set up here.
class AskAskingTest : public AskTest {
protected:
    // Gives every test event streams and an empty history, so the history reload after a question
    // has an answer.
    void SetUp() override
    {
        serveEventStreams();
        serve("GET", "conversations", {{"items", json::array()}});
    }

    /// The service creates conversation "n" and answers the question with run "r".
    void serveNewConversation()
    {
        // Three steps of one question: create the conversation, post the message, then load the
        // conversation, which now holds the question and an empty answer still running.
        serve("POST", "conversations", conversation("n", json::array()));
        serve("POST", "conversations/n/messages", run("r", "running"));
        serve("GET", "conversations/n",
              conversation("n", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "", "running")}),
                           run("r", "running")));
    }
};

// Follows one question through the requests it causes and the state it leaves behind.
TEST_F(AskAskingTest, TheFirstQuestionCreatesTheConversationThenPostsWithAKey)
{
    serveNewConversation();
    // The surrounding spaces and the line break are there to be trimmed; the posted query below is
    // plain "Why?".
    await(model->send(QStringLiteral("  Why?\n")));

    const auto created = requests("POST", "conversations");
    ASSERT_EQ(created.size(), 1);
    // The zone is read from the machine running the test, so the check holds wherever it runs.
    EXPECT_EQ(created.at(0).jsonBody(),
              json({{"scope", {{"type", "all"}}},
                    {"timezone", QTimeZone::systemTimeZoneId().toStdString()},
                    {"locale", "en"}}));
    // Creating a conversation carries no key; the question itself does.
    EXPECT_EQ(created.at(0).header("Idempotency-Key"), "");
    const auto posted = requests("POST", "conversations/n/messages");
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.at(0).jsonBody(), json({{"query", "Why?"}}));
    // 36 characters is the length of a UUID written without braces: 32 hexadecimal digits and 4
    // hyphens.
    EXPECT_EQ(posted.at(0).header("Idempotency-Key").size(), 36);

    EXPECT_EQ(model->conversationID(), QStringLiteral("n"));
    EXPECT_EQ(model->messages().size(), 2);
    // Sending ends once the question is accepted, but the model remains busy because the run is
    // still answering.
    EXPECT_FALSE(model->isSending());
    EXPECT_TRUE(model->isBusy());
    EXPECT_EQ(requestCount("GET", "conversations"), 1);
    waitForStream(1);
}

// Posts three times: the same question twice, both failing, and then a different one.
TEST_F(AskAskingTest, ARepeatAfterAFailedPostKeepsItsKeyAndConversation)
{
    serveNewConversation();
    // Refuses the first post alone. The conversation has been created by then and must be kept for
    // the repeat.
    serveOnce("POST", "conversations/n/messages", {{"description", "question_in_progress"}}, 409);
    await(model->send(QStringLiteral("Why?")));
    EXPECT_EQ(model->error(), QStringLiteral("A question is already being answered. Open it from conversation history."));
    EXPECT_FALSE(model->isSending());
    EXPECT_EQ(model->conversationID(), QStringLiteral("n"));

    serveOnce("POST", "conversations/n/messages", {{"description", "x"}}, 500);
    await(model->send(QStringLiteral("Why?")));
    await(model->send(QStringLiteral("Why not?")));
    const auto posted = requests("POST", "conversations/n/messages");
    ASSERT_EQ(posted.size(), 3);
    // A key belongs to one question: repeating the same text reuses it, so the service can
    // recognise a post it may already have taken, while "Why not?" gets a new one.
    EXPECT_EQ(posted.at(1).header("Idempotency-Key"), posted.at(0).header("Idempotency-Key"));
    EXPECT_NE(posted.at(2).header("Idempotency-Key"), posted.at(0).header("Idempotency-Key"));
    EXPECT_EQ(requestCount("POST", "conversations"), 1);
}

// The reply to the post is held back until the user has moved on, which fixes the order of events
// without relying on timing.
TEST_F(AskAskingTest, ANewConversationDuringASendDropsEveryLaterResult)
{
    serveNewConversation();
    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", askPath("conversations/n/messages"), standin::Reply::json(200, run("r", "running")).heldBy(gate));
    auto sending = model->send(QStringLiteral("Why?"));
    // Waits until the request has reached the server. Without this the new conversation could
    // begin before the post was sent, and nothing would be tested.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_TRUE(model->isSending());
    model->startNewConversation();
    // The flag clears at once, while the old request is still open.
    EXPECT_FALSE(model->isSending());
    gate->release();
    await(std::move(sending));
    // Gives a wrongly continued send time to ask for the conversation before the count below.
    processEventsFor(30ms);
    EXPECT_FALSE(model->run());
    EXPECT_FALSE(model->conversationID());
    EXPECT_EQ(requestCount("GET", "conversations/n"), 0);
}

// Each part puts the model in another state that must refuse a question. The counts at the end
// cover them together.
TEST_F(AskAskingTest, NothingIsSentWhileSendingRunningBlockedOrUnavailable)
{
    // Running: the open conversation's run is still answering.
    open("c", conversation("c", json::array(), run("r", "running")));
    await(model->send(QStringLiteral("Again?")));

    // Sending: a second question while the first is on its way.
    serveNewConversation();
    model->startNewConversation();
    auto gate = std::make_shared<standin::Gate>();
    // Replaces the creation route from serveNewConversation() with one that holds its reply, so
    // the first question stays on its way while the second is tried.
    server.on("POST", askPath("conversations"), standin::Reply::json(200, conversation("n", json::array())).heldBy(gate));
    auto first = model->send(QStringLiteral("First?"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    await(model->send(QStringLiteral("Second?")));
    EXPECT_EQ(requestCount("POST", "conversations"), 1);
    // Abandons the first question before its reply is let go, so it creates a conversation but
    // goes on to post no message.
    model->startNewConversation();
    gate->release();
    await(std::move(first));

    // Blocked, then unavailable.
    GuardrailReply banned;
    banned.description = QStringLiteral("account_banned");
    model->applyAccountBlock(banned);
    await(model->send(QStringLiteral("Blocked?")));
    serve("GET", "bootstrap", {{"available", false}});
    await(model->bootstrap());
    await(model->send(QStringLiteral("Unavailable?")));
    await(model->send(QStringLiteral("   ")));

    processEventsFor(30ms);
    // The single creation is that of "First?"; the refused questions add none, and no message was
    // posted at all.
    EXPECT_EQ(requestCount("POST", "conversations"), 1);
    EXPECT_EQ(requestCount("POST", "conversations/{id}/messages"), 0);
}

// The service may answer a cancel with the run still going, so both outcomes are tried in turn on
// the same run.
TEST_F(AskAskingTest, ACancelThatEndsTheRunStopsTheStreamAndMarksTheAnswer)
{
    open("c", conversation("c", json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "", "running")}),
                           run("r", "running")));
    auto stream = waitForStream(1);
    stream->write("event: progress\ndata: {\"examined\": 1, \"total\": 2}\n");
    ASSERT_TRUE(waitUntil([&] { return model->progress().has_value(); }));

    // A cancel that leaves the run running changes nothing on screen: the answer, its progress and
    // the stream carry on.
    serveOnce("POST", "runs/r/cancel", run("r", "running"));
    await(model->cancelRun());
    EXPECT_EQ(model->messages().last().status, QStringLiteral("running"));
    EXPECT_TRUE(model->progress());
    EXPECT_TRUE(model->isStreaming());

    serveOnce("POST", "runs/r/cancel", run("r", "cancelled"));
    await(model->cancelRun());
    EXPECT_EQ(model->messages().last().status, QStringLiteral("cancelled"));
    EXPECT_FALSE(model->progress());
    EXPECT_FALSE(model->isBusy());
    // Checked at the server's end, so the connection has really been given up and not merely
    // marked as ended in the model.
    EXPECT_TRUE(stream->waitUntilClosed());
}

// Uses the same retry twice: once with another conversation opened before the reply, once with its
// own still open.
TEST_F(AskAskingTest, ARetryStreamsIntoItsOwnConversationOnly)
{
    json failed = run("r", "failed");
    failed["error_code"] = "analysis_limit_reached";
    const json answered = json::array({message("q", "user", "Why?", "complete"), message("a", "assistant", "", "failed")});

    // Answered after conversation B was opened: dropped.
    open("A", conversation("A", answered, failed));
    auto gate = std::make_shared<standin::Gate>();
    server.on("POST", askPath("runs/r/retry"), standin::Reply::json(200, run("r2", "queued")).heldBy(gate));
    auto retrying = model->retryRun();
    ASSERT_TRUE(gate->waitUntilHeld(1));
    // Opened while the retry's reply is held, so that reply arrives when A is no longer on screen.
    open("B", conversation("B", json::array({message("b", "assistant", "B's answer", "complete")}), run("rb", "complete")));
    gate->release();
    await(std::move(retrying));
    processEventsFor(30ms);
    EXPECT_EQ(model->run()->id, QStringLiteral("rb"));
    EXPECT_EQ(model->messages().last().text, QStringLiteral("B's answer"));
    // Neither the dropped run nor the finished ones of A and B may open a stream.
    EXPECT_EQ(requestCount("GET", "runs/{id}/events"), 0);

    // Answered while A is open: the new run streams into A.
    open("A", conversation("A", answered, failed));
    // This failing cancel serves to put an error on display, so that the retry can be seen to
    // clear it.
    serveOnce("POST", "runs/r/cancel", {{"description", "x"}}, 500);
    await(model->cancelRun());
    ASSERT_TRUE(model->error());
    await(model->retryRun());
    EXPECT_FALSE(model->error());
    EXPECT_EQ(model->run()->id, QStringLiteral("r2"));
    auto stream = waitForStream(1);
    // Being the first entry in the list, this also shows that no stream was opened before the one
    // for r2.
    EXPECT_EQ(requests("GET", "runs/{id}/events").at(0).rawPath, "/v1/ask/runs/r2/events");
    stream->write("event: delta\ndata: {\"text\":\"Retried\"}\n");
    // The text lands in A's last message, which was empty and marked as failed when the
    // conversation was opened.
    EXPECT_TRUE(waitUntil([&] { return model->messages().last().text == QLatin1String("Retried"); }));
}

} // namespace
