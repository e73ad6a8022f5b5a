// Moving between conversations: opening (only the newest one shows), the 200-message rule, older
// messages, history pages, deleting and resuming a running answer.

#include "askfixture.h"

using namespace quendel;
using namespace quendel::ask;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using AskConversationsTest = AskTest;

// Roles alternate from the index, starting with the user: `messages(2, "b")` gives b0 from the
// user and b1 from the assistant. The ids depend on prefix and index alone, so two conversations
// built with the same prefix share message ids; tests that must tell them apart pass different
// prefixes.
json messages(int count, const std::string &prefix = "m")
{
    json list = json::array();
    for (int index = 0; index < count; ++index)
        list.push_back(AskTest::message(prefix + std::to_string(index), index % 2 ? "assistant" : "user", "text",
                                        "complete"));
    return list;
}

// Keeps the order of the model, so comparing the result with a list checks the order of the
// messages as well as which ones are there.
QStringList messageIDs(const AskQuendelModel &model)
{
    QStringList ids;
    for (const AskMessage &message : model.messages())
        ids.append(message.id);
    return ids;
}

TEST_F(AskConversationsTest, OnlyTheConversationOpenedLastIsShown)
{
    // Holding back the reply for A makes it arrive after B is already shown, which is the order of
    // events this test is about.
    auto gate = std::make_shared<standin::Gate>();
    server.on("GET", askPath("conversations/A"),
              standin::Reply::json(200, conversation("A", messages(1, "a"))).heldBy(gate));
    // Not awaited here: the reply is held by the gate, so waiting for it before the release below
    // could not finish.
    auto openingA = model->openConversation(QStringLiteral("A"));
    // B may be opened only once the request for A has reached the server; otherwise A might not
    // yet be under way when B takes over.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    open("B", conversation("B", messages(2, "b")));
    gate->release();
    // Waiting for A to finish ensures that its late reply has been dealt with before the checks,
    // which would otherwise pass merely because nothing had arrived yet.
    await(std::move(openingA));
    EXPECT_EQ(model->conversationID(), QStringLiteral("B"));
    EXPECT_EQ(messageIDs(*model), (QStringList{QStringLiteral("b0"), QStringLiteral("b1")}));
}

TEST_F(AskConversationsTest, ExactlyTwoHundredMessagesMayHaveOlderOnes)
{
    // Only a count of exactly 200 is taken as a sign of older messages. 201 gives false just as
    // 199 does, so the rule is an equality and not a lower bound.
    for (const auto &[count, older] : {std::pair(199, false), std::pair(200, true), std::pair(201, false)}) {
        open("c", conversation("c", messages(count)));
        EXPECT_EQ(model->hasOlderMessages(), older) << count;
    }
}

TEST_F(AskConversationsTest, OlderMessagesAddOnlyTheNewOnesInFront)
{
    // Two messages are not the 200 that suggest older ones, yet `loadOlderMessages` still sends
    // its request below: it does not depend on `hasOlderMessages`.
    open("c", conversation("c", json::array({message("m3", "user", "", "complete"), message("m4", "assistant", "", "complete")})));
    serve("GET", "conversations/c/messages",
          {{"messages", json::array({message("m1", "user", "", "complete"), message("m3", "user", "", "complete"),
                                     message("m2", "assistant", "", "complete"), message("m4", "assistant", "", "complete")})},
           {"has_more", false}});
    await(model->loadOlderMessages());
    // The page holds m1, m3, m2, m4, of which m3 and m4 are already shown. Those two are dropped
    // and the remaining m1 and m2 go in front in the order of the page. The request names m3, the
    // first message shown, as its `before`.
    EXPECT_EQ(messageIDs(*model), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("m3"), QStringLiteral("m4")}));
    EXPECT_FALSE(model->hasOlderMessages());
    EXPECT_EQ(server.lastRequest().target, "/v1/ask/conversations/c/messages?before=m3");

    // Nothing open: nothing is asked.
    model->startNewConversation();
    await(model->loadOlderMessages());
    // Still the one request from the first half of the test.
    EXPECT_EQ(requestCount("GET", "conversations/c/messages"), 1);
}

TEST_F(AskConversationsTest, HistoryPagesAppendWhatIsNewAndAlwaysMoveTheOffset)
{
    serveOnce("GET", "conversations", {{"items", json::array({conversation("h1", nullptr)})}, {"next_offset", 1}});
    await(model->loadHistory(false));
    // The second page repeats h1 and brings nothing new, but its `next_offset` must still be taken
    // over. If the offset moved only when entries were added, the next load would ask for offset 1
    // again and get the same page.
    serveOnce("GET", "conversations", {{"items", json::array({conversation("h1", nullptr)})}, {"next_offset", 2}});
    await(model->loadHistory(true));
    EXPECT_EQ(model->history().size(), 1);
    EXPECT_EQ(model->historyOffset(), 2);
    EXPECT_EQ(server.lastRequest().target, "/v1/ask/conversations?offset=1");

    // This page has no `next_offset`, which clears the stored one. It lists h2 before the known
    // h1, but h2 ends up at index 1, since new entries go behind those already there.
    serveOnce("GET", "conversations", {{"items", json::array({conversation("h2", nullptr), conversation("h1", nullptr)})}});
    await(model->loadHistory(true));
    ASSERT_EQ(model->history().size(), 2);
    EXPECT_EQ(model->history().at(1).id, QStringLiteral("h2"));
    EXPECT_FALSE(model->historyOffset());

    // A failed page leaves both as they were.
    serveOnce("GET", "conversations", {{"message", "down"}}, 500);
    await(model->loadHistory(true));
    EXPECT_EQ(model->history().size(), 2);
    EXPECT_TRUE(model->error());
}

TEST_F(AskConversationsTest, DeletingTheOpenConversationReturnsHomeAndDeletingAnotherKeepsIt)
{
    serve("DELETE", "conversations/{id}", {{"deleted", true}});
    // Serves the history reload that follows a successful delete, so the number of GET requests
    // for this route tells how many reloads took place.
    serve("GET", "conversations", {{"items", json::array()}});
    open("c", conversation("c", messages(2)));

    await(model->deleteConversation(QStringLiteral("other")));
    EXPECT_EQ(model->conversationID(), QStringLiteral("c"));
    EXPECT_EQ(model->messages().size(), 2);
    // The reload comes after deleting another conversation too, not just the open one.
    EXPECT_EQ(requestCount("GET", "conversations"), 1);

    await(model->deleteConversation(QStringLiteral("c")));
    EXPECT_FALSE(model->conversationID());
    EXPECT_TRUE(model->messages().isEmpty());
    EXPECT_EQ(requestCount("GET", "conversations"), 2);

    // A failed delete keeps the conversation open and reloads nothing.
    open("d", conversation("d", messages(1)));
    // The one-time reply has to win over the `conversations/{id}` route set at the top, which
    // would report success.
    serveOnce("DELETE", "conversations/d", {{"message", "no"}}, 500);
    await(model->deleteConversation(QStringLiteral("d")));
    EXPECT_EQ(model->conversationID(), QStringLiteral("d"));
    // Unchanged from the two successful deletes above.
    EXPECT_EQ(requestCount("GET", "conversations"), 2);
}

TEST_F(AskConversationsTest, OpeningAnActiveRunResumesItsStream)
{
    serveEventStreams();
    // The numbers are running totals over the whole loop, not counts per state. The three finished
    // states come first and must leave the total at 0; then running raises it to 1 and queued to
    // 2, although the run id stays r. Reordering the states means recalculating the numbers.
    const std::pair<const char *, int> states[] = {{"complete", 0}, {"completed", 0}, {"failed", 0}, {"running", 1}, {"queued", 2}};
    for (const auto &[state, connections] : states) {
        open("c", conversation("c", messages(2), run("r", state)));
        // Gives a connection that should not be made the time to show up, since a count of 0
        // proves nothing right after opening.
        processEventsFor(30ms);
        EXPECT_EQ(requestCount("GET", "runs/r/events"), connections) << state;
    }
}

TEST_F(AskConversationsTest, ReloadReopensTheConversationOrRunsTheBootstrap)
{
    serve("GET", "bootstrap", {{"available", false}});
    // No conversation is open yet, so reloading falls back to the bootstrap.
    await(model->reload());
    EXPECT_EQ(requestCount("GET", "bootstrap"), 1);
    open("c", conversation("c", messages(1)));
    await(model->reload());
    // The first request comes from `open`, the second from `reload`.
    EXPECT_EQ(requestCount("GET", "conversations/c"), 2);
    EXPECT_EQ(model->conversationID(), QStringLiteral("c"));
}

} // namespace
