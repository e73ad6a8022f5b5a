/*
 * Runs the chat view model against a local HTTP server and checks its requests, messages, errors
 * and account blocks. Most tests call ask(), write service lines to the returned stream and wait
 * until the model shows the effect; failures that come as a plain reply are set up as a route
 * before send(). Time is the fixture's clock, which moves only when a test moves it, so flush
 * waits and block ends are exact, while processEventsFor() spends real time to show that nothing
 * more happens. Messages are kept per transcript, so several tests compare the shown chat with
 * storedMessages().
 */
#include "chatfixture.h"

#include "api/json/jsonparser.h"

#include "standin/demolibrary.h"
#include "standin/demoroutes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <nlohmann/json.hpp>

namespace quendel::test {
namespace {

using json = nlohmann::json;
using standin::Reply;
using Role = TranscriptChatMessage::Role;

// Adds plain HTTP access to the fixture's server, beside the model, for the demo test that needs a
// token and a stored chat before the model sends anything.
class TranscriptChatViewModelTest : public ChatFixture {
protected:
    /// An access token the stand-in issued, through a refresh grant.
    QString signInAtStandin()
    {
        const QString refresh = server.oauth().mintRefreshToken();
        QNetworkRequest request(ServiceHosts::join(server.baseUrl(), QStringLiteral("/v1/oauth/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        // The token is percent-encoded because a character such as + or & would change the meaning
        // of the form.
        const QByteArray form = "grant_type=refresh_token&client_id=quendel.macos&refresh_token="
            + QUrl::toPercentEncoding(refresh);
        // The caller owns a reply from QNetworkAccessManager, so the unique_ptr frees it on
        // return.
        std::unique_ptr<QNetworkReply> reply(network.post(request, form));
        // EXPECT is used because ASSERT macros return without a value and so compile only in void
        // functions.
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // A missing access_token gives an empty string here, but a body that is not JSON makes
        // parse() throw.
        return QString::fromStdString(json::parse(reply->readAll().toStdString()).value("access_token", ""));
    }

    json getJson(const QString &path)
    {
        QNetworkRequest request(ServiceHosts::join(server.baseUrl(), path));
        request.setRawHeader("Authorization", "Bearer " + tokens.currentToken().toUtf8());
        std::unique_ptr<QNetworkReply> reply(network.get(request));
        EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
        // With exceptions turned off, a malformed body gives a discarded JSON value instead of a
        // throw.
        return json::parse(reply->readAll().toStdString(), nullptr, false);
    }

    QNetworkAccessManager network;
};

TEST_F(TranscriptChatViewModelTest, SendsOneStreamedRequestForTheTrimmedQuestion)
{
    LogCapture log;
    for (const bool team : {true, false}) {
        // Requests from the previous pass are dropped, so the count of 1 and first() below refer
        // to this pass.
        server.clearRequests();
        if (team)
            workspace.organization = QStringLiteral("team-42");
        else
            workspace.organization.reset();
        auto stream = ask(QStringLiteral("  What was decided? \n"), QStringLiteral("t-1"));
        ASSERT_EQ(chatRequests(), 1);
        const standin::RecordedRequest request = server.requests("POST", "/chat").first();
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token.toUtf8());
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "text/event-stream");
        // QByteArray compares null and empty as equal, so without an organization the expected
        // value is simply no content.
        EXPECT_EQ(request.header("X-Workspace-UUID"), team ? QByteArray("team-42") : QByteArray()) << team;
        // The body is compared as raw bytes, so key order and the absence of spaces count as well
        // as the trimmed query.
        EXPECT_EQ(request.body, R"({"uuid":"t-1","query":"What was decided?"})");

        const TranscriptChatMessage answer = lastMessage();
        EXPECT_EQ(answer.role, Role::Assistant);
        const QByteArray key = request.header("Idempotency-Key");
        // 36 characters are the 32 hex digits of a UUID and its four hyphens, without braces.
        EXPECT_EQ(key.size(), 36);
        // The key is the id of the answer message in upper case, which ties the request to the
        // message it fills.
        EXPECT_EQ(key, answer.id.toString(QUuid::WithoutBraces).toUpper().toUtf8());
        stream->end();
        // The answer must be over before the next pass, because a new question would otherwise cut
        // it short.
        ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    }
    // The length is that of the trimmed question: "What was decided?" has 17 characters, while the
    // string passed in has 21. One line per pass makes two.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Chat request started for transcript t-1. queryLength=17")).size(), 2);
    EXPECT_FALSE(log.text().contains(token));
    // The question and its answer, twice; the question is stored trimmed.
    ASSERT_EQ(model->messages().size(), 4);
    EXPECT_EQ(model->messages().first().text, QStringLiteral("What was decided?"));
}

TEST_F(TranscriptChatViewModelTest, BlankQuestionsSendNothing)
{
    // The text trims to nothing, so send() refuses before it selects the transcript; that is why
    // the current transcript is still unset below.
    EXPECT_FALSE(model->send(QStringLiteral("   \n"), QStringLiteral("t-1")));
    // A request sent by mistake would need a moment to reach the server before it could be
    // counted.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 0);
    EXPECT_TRUE(model->messages().isEmpty());
    EXPECT_EQ(model->currentTranscriptUUID(), std::nullopt);
}

TEST_F(TranscriptChatViewModelTest, TextIsBatchedOnTheClock)
{
    // The model is rebuilt with the default interval so that text really waits for the clock.
    makeModel(TranscriptChatViewModel::defaultFlushInterval);
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    // The spy is attached after ask(), so the changes made by adding the question and its answer
    // are not counted.
    QSignalSpy publications(model.get(), &TranscriptChatViewModel::messagesChanged);
    // Two pieces within 35 ms wait together; the flush waits on the clock.
    stream->write("data: Hel\n\ndata: lo\n\n");
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(publications.count(), 0);
    // The end marker finishes the answer while the connection is still open and the clock has not
    // moved, so the waiting "Hel" and "lo" must be handed on by the end itself.
    stream->write("data: [DONE]\n\n");
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Hello"));
    EXPECT_FALSE(lastMessage().isStreaming);
    // The last text and the end of streaming may be published together or one after the other, so
    // one or two signals are both fine.
    EXPECT_LE(publications.count(), 2);
    // The cancelled wait leaves the clock on its next turn.
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 0; })) << "the flush wait ends with the stream";
}

TEST_F(TranscriptChatViewModelTest, WaitingTextIsHandedOnWhenTheIntervalHasPassed)
{
    makeModel(TranscriptChatViewModel::defaultFlushInterval);
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    stream->write("data: {\"delta\":\"Hel\"}\n\ndata: {\"delta\":\"lo \"}\n\n");
    // The flush wait must be registered before the clock moves, or the advance would pass it by.
    // From here 34 ms is too early and 1 ms more makes 35.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 1; }));
    EXPECT_EQ(lastMessage().text, QString());
    clock.advance(std::chrono::milliseconds(34));
    // The event loop gets time to deliver a flush, so the empty text below shows that none was
    // due.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(lastMessage().text, QString());
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Hello ")));
    EXPECT_TRUE(model->isStreaming());
    // Later text after the interval goes straight in.
    clock.advance(std::chrono::milliseconds(35));
    stream->write("data: {\"delta\":\"world\"}\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Hello world")));
    // The answer's end flushes what waits, and ends the answer.
    stream->write("data: {\"delta\":\"!\"}\n\ndata: [DONE]\n\n");
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Hello world!"));
}

TEST_F(TranscriptChatViewModelTest, AnAnswerWithoutTextEndsEmpty)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    // The placeholder comes from displayText() while the answer streams without text; the stored
    // text itself stays empty.
    EXPECT_EQ(lastMessage().displayText(), QStringLiteral("Thinking..."));
    // A comment line and an event field carry no text, and neither counts as an error.
    stream->write(": comment\n\nevent: message\n\ndata: [DONE]\n\n");
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QString());
    EXPECT_FALSE(lastMessage().isStreaming);
    EXPECT_EQ(lastMessage().displayText(), QString());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(TranscriptChatViewModelTest, AnAccountNoticeBlocksUntilItsEnd)
{
    LogCapture log;
    // This reply is served once, so it cannot answer the question sent after the block has ended.
    server.once("POST", "/chat",
                Reply::json(500, {{"description", "account_suspended"},
                                  {"message", "Suspended."},
                                  {"blocked_until", 1767225600}}));
    ASSERT_TRUE(model->send(QStringLiteral("Hi"), QStringLiteral("t-1")));
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    ASSERT_TRUE(model->accountBlockedUntil());
    EXPECT_EQ(*model->accountBlockedUntil(), QDateTime::fromString(QStringLiteral("2026-01-01T00:00:00Z"), Qt::ISODate));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Suspended."));
    // No text had arrived, so the failed answer gets this fallback. An answer that already has
    // text keeps it instead.
    EXPECT_EQ(lastMessage().text, QStringLiteral("Unable to load response."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Chat stream failed: Suspended.")).size(), 1);

    // Blocked: a later question sends nothing, and switching transcripts keeps the error.
    EXPECT_FALSE(model->send(QStringLiteral("Again"), QStringLiteral("t-1")));
    model->selectTranscript(QStringLiteral("t-2"));
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 1);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Suspended."));

    // The block ends on the clock; the error stays until something clears it.
    QSignalSpy blockChanges(model.get(), &TranscriptChatViewModel::accountBlockedUntilChanged);
    clock.setNow(*model->accountBlockedUntil());
    ASSERT_TRUE(waitUntil([&] { return !model->accountBlockedUntil(); }));
    EXPECT_EQ(blockChanges.count(), 1);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Suspended."));
    // The question below is accepted again and reaches the server, so a stream that ends at once
    // is made ready for it.
    serveStream()->end();
    EXPECT_TRUE(model->send(QStringLiteral("Again"), QStringLiteral("t-1")));
}

TEST_F(TranscriptChatViewModelTest, ABlockWithoutEndHasNoTimer)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    stream->write("data: Part\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Part")));
    // The notice comes inside a running stream with status 200 behind it, and it blocks the
    // account just as an error reply does.
    stream->write("data: {\"description\":\"account_banned\",\"message\":\"Banned.\"}\n\n");
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    // Without a blocked_until the end is set to distantFuture(), and the check of pending sleeps
    // shows that nothing waits for that date.
    EXPECT_EQ(model->accountBlockedUntil(), TranscriptChatViewModel::distantFuture());
    EXPECT_TRUE(model->isAccountBlocked());
    EXPECT_EQ(clock.pendingSleeps(), 0);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Banned."));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Part")) << "an answer keeps what had arrived";
    EXPECT_TRUE(stream->waitUntilClosed());
}

TEST_F(TranscriptChatViewModelTest, FailuresEndTheAnswerOnce)
{
    struct Case {
        const char *name;
        Reply reply;
        // Empty means that some error must be set but its wording is not checked, as for a
        // connection that is closed without an answer.
        QString error;
    };
    // 70,000 bytes exceed the 65,536 that are read, so the JSON is incomplete: the general message
    // for status 500 appears and no block is set.
    const QByteArray padding(70'000, 'x');
    const Case cases[] = {
        {"401", Reply::json(401, {{"error", "unauthorized"}}), QStringLiteral("The server could not complete the request (status 401).")},
        {"404 with a message", Reply::json(404, {{"message", "  No such transcript. "}}),
         QStringLiteral("No such transcript.")},
        // A notice past the first 65,536 bytes of the body is cut off with it.
        {"notice beyond the read limit",
         Reply::json(500, {{"padding", padding.toStdString()},
                           {"description", "account_suspended"},
                           {"message", "Suspended."}}),
         QStringLiteral("The server could not complete the request (status 500).")},
        {"closed without answer", Reply::closeConnection(), QString()},
    };
    for (const Case &test : cases) {
        // Each case gets a new model, so no error, block or message carries over from the case
        // before.
        makeModel();
        server.clearRequests();
        // The refresh counter belongs to the fixture and runs on across the cases, so each case
        // compares with its own starting value.
        const int refreshes = tokens.refreshes;
        // The route stays in place for the whole case, so a repeated request would be answered and
        // counted too. It is removed afterwards to make way for the next case's reply.
        const auto route = server.on("POST", "/chat", test.reply);
        ASSERT_TRUE(model->send(QStringLiteral("Hi"), QStringLiteral("t-1"))) << test.name;
        ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); })) << test.name;
        server.removeRoute(route);
        ASSERT_TRUE(model->errorMessage()) << test.name;
        if (!test.error.isEmpty()) {
            EXPECT_EQ(*model->errorMessage(), test.error) << test.name;
        }
        EXPECT_EQ(lastMessage().text, QStringLiteral("Unable to load response.")) << test.name;
        EXPECT_FALSE(model->accountBlockedUntil()) << test.name;
        EXPECT_EQ(tokens.refreshes, refreshes) << test.name << ": no refresh after a 401";
        if (test.reply.status == 401) {
            EXPECT_EQ(chatRequests(), 1) << "no second request";
        }
    }
}

TEST_F(TranscriptChatViewModelTest, AnErrorEventKeepsTheTextBeforeIt)
{
    makeModel(TranscriptChatViewModel::defaultFlushInterval);
    LogCapture log;
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    // The second line is bare JSON without a data: prefix, and it is still read as an error. The
    // clock stands still, so "Partial" is waiting for its flush when the error arrives.
    stream->write("data: Partial\n\n{\"type\":\"error\",\"message\":\"Oops\"}\n");
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Partial")) << "pending text goes in before the error";
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Oops"));
    EXPECT_EQ(log.linesContaining(QStringLiteral("Chat stream failed: Oops")).size(), 1);
    EXPECT_TRUE(stream->waitUntilClosed());
}

TEST_F(TranscriptChatViewModelTest, DeepLinesGiveNoTextAndOverlongOnesEndTheAnswer)
{
    makeModel();
    // Deep nesting within the longest line: no text, and the answer goes on.
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    // 400,000 opening and as many closing brackets make 800,000 bytes, below the limit of
    // 1,048,576, so the line is read and not refused for its length.
    const int depth = 400'000;
    stream->write("data: Before \n" + QByteArray("[").repeated(depth) + QByteArray("]").repeated(depth) + '\n');
    // This is 20,000 levels. An opening {"delta": takes 9 bytes and its closing brace 1, so the
    // line is about 200,000 bytes and also within the limit.
    stream->write(QByteArray("{\"delta\":").repeated(depth / 20) + "{}" + QByteArray("}").repeated(depth / 20) + '\n');
    stream->write("data: after\ndata: [DONE]\n");
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Plain data text loses its outer spaces, so "Before " and "after" join without a gap. A JSON
    // delta such as "lo " keeps its space.
    EXPECT_EQ(lastMessage().text, QStringLiteral("Beforeafter"));

    // A million nested arrays, and a million nested "delta" objects, are longer than any line read:
    // the answer fails with what had arrived kept, the stream is closed, and the next question works.
    const QByteArray overlong[] = {
        QByteArray("[").repeated(1'000'000) + QByteArray("]").repeated(1'000'000) + '\n',
        QByteArray("{\"delta\":").repeated(1'000'000) + "\"x\"",
    };
    for (const QByteArray &line : overlong) {
        // A new capture for each line keeps the count of log entries below at one.
        LogCapture log;
        stream = ask(QStringLiteral("Again"), QStringLiteral("t-1"));
        stream->write("data: Part\n");
        ASSERT_TRUE(waitForAnswer(QStringLiteral("Part")));
        // Written in pieces, as a slow service would send it.
        for (qsizetype from = 0; from < line.size() && model->isStreaming(); from += 256 * 1024)
            stream->write(line.mid(from, 256 * 1024));
        ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
        EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid server response."));
        EXPECT_EQ(lastMessage().text, QStringLiteral("Part"));
        EXPECT_EQ(log.linesContaining(QStringLiteral("sent a line longer than 1048576 bytes")).size(), 1);
        EXPECT_TRUE(stream->waitUntilClosed());
    }
    stream = ask(QStringLiteral("Last"), QStringLiteral("t-1"));
    stream->write("data: fine\ndata: [DONE]\n");
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("fine"));
}

TEST_F(TranscriptChatViewModelTest, AQuestionAboutAnotherTranscriptEndsTheRunningAnswer)
{
    auto first = ask(QStringLiteral("About A"), QStringLiteral("a"));
    first->write("data: {\"delta\":\"Partial \"}\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Partial ")));

    auto second = ask(QStringLiteral("About B"), QStringLiteral("b"));
    // The second question is about another transcript, so the model drops the first connection
    // itself; the test has not ended that stream.
    EXPECT_TRUE(first->waitUntilClosed()) << "A's connection is closed at the service";
    EXPECT_EQ(model->currentTranscriptUUID(), QStringLiteral("b"));
    ASSERT_EQ(model->messages().size(), 2);
    EXPECT_EQ(model->messages().first().text, QStringLiteral("About B"));
    // This snapshot of A is compared as a whole further down, so a late change to its text or
    // flags would show.
    const TranscriptChatMessages a = model->storedMessages(QStringLiteral("a"));
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a.last().text, QStringLiteral("Partial "));
    EXPECT_FALSE(a.last().isStreaming);

    // Late lines of A reach nothing: neither A's message nor B's stream.
    first->write("data: late\n\ndata: [DONE]\n\n");
    second->write("data: B answer\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("B answer")));
    // Lines from A that still got through would need this time to arrive. B must be streaming
    // afterwards, as A's end marker is not meant for it.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_TRUE(model->isStreaming());
    EXPECT_TRUE(lastMessage().isStreaming);
    EXPECT_EQ(model->storedMessages(QStringLiteral("a")), a);
    second->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().text, QStringLiteral("B answer"));
}

TEST_F(TranscriptChatViewModelTest, ANewQuestionAboutTheSameTranscriptEndsTheRunningAnswer)
{
    auto first = ask(QStringLiteral("One"), QStringLiteral("a"));
    auto second = ask(QStringLiteral("Two"), QStringLiteral("a"));
    EXPECT_TRUE(first->waitUntilClosed());
    // The end of the replaced stream must not end the answer that is now running.
    first->end();
    second->write("data: Two answer\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Two answer")));
    EXPECT_TRUE(model->isStreaming());
    ASSERT_EQ(model->messages().size(), 4);
    // The order is question, answer, question, answer, so index 1 is the interrupted answer and 3
    // the running one.
    EXPECT_FALSE(model->messages()[1].isStreaming);
    EXPECT_TRUE(model->messages()[3].isStreaming);
}

TEST_F(TranscriptChatViewModelTest, SelectingTheSameTranscriptKeepsTheStreamAndNoneEndsIt)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("a"));
    model->selectTranscript(QStringLiteral("a"));
    stream->write("data: still here\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("still here")));
    EXPECT_TRUE(model->isStreaming());

    model->selectTranscript(std::nullopt);
    // Checked without a wait: deselecting ends the answer within the call, and the service sees
    // the closed connection later.
    EXPECT_FALSE(model->isStreaming());
    EXPECT_TRUE(model->messages().isEmpty());
    EXPECT_TRUE(stream->waitUntilClosed());
    EXPECT_FALSE(model->storedMessages(QStringLiteral("a")).last().isStreaming);

    // Coming back shows the stored chat.
    model->selectTranscript(QStringLiteral("a"));
    EXPECT_EQ(model->messages().size(), 2);
}

TEST_F(TranscriptChatViewModelTest, AMergeDuringAStreamKeepsTheAnswerLast)
{
    auto stream = ask(QStringLiteral("Q"), QStringLiteral("a"));
    stream->write("data: Hel\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Hel")));
    // The merges below move the answer within the list, so its id is what shows that it is still
    // the same message.
    const QUuid answerId = lastMessage().id;

    // Roles are trimmed and matched without regard to case, with "human" read as the user and "ai"
    // as the assistant. The system entry and the blank one are dropped, so two of the four remain,
    // placed before the local question and its answer.
    model->mergeServerHistory({{QStringLiteral("  Human "), QStringLiteral("  Earlier question  "), std::nullopt},
                               {QStringLiteral("system"), QStringLiteral("setup"), std::nullopt},
                               {QStringLiteral("assistant"), QStringLiteral("   "), std::nullopt},
                               {QStringLiteral("ai"), QStringLiteral("Earlier answer"), std::nullopt}},
                              QStringLiteral("a"));
    QStringList texts;
    for (const auto &message : model->messages())
        texts.append(message.text);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Earlier question"), QStringLiteral("Earlier answer"),
                                  QStringLiteral("Q"), QStringLiteral("Hel")}));
    EXPECT_EQ(model->messages().first().role, Role::User);

    // An empty service list leaves only the answer being received, which goes on filling.
    model->mergeServerHistory({}, QStringLiteral("a"));
    // The local question "Q" goes as well, although the merge before, with a list that had
    // entries, kept it.
    ASSERT_EQ(model->messages().size(), 1);
    EXPECT_EQ(lastMessage().id, answerId);
    stream->write("data: lo\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Hello")));
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(lastMessage().id, answerId);
}

TEST_F(TranscriptChatViewModelTest, AMergeForAnotherTranscriptLeavesTheShownChat)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("a"));
    stream->write("{\"error\":\"Broken\"}\n");
    ASSERT_TRUE(waitUntil([&] { return model->errorMessage().has_value(); }));
    // Both the snapshot and the spy are taken after the error has settled, so whatever they show
    // comes from the merge.
    const TranscriptChatMessages shown = model->messages();
    QSignalSpy publications(model.get(), &TranscriptChatViewModel::messagesChanged);

    // The list is stored under b while a stays selected, so no change of the shown messages is
    // announced.
    model->mergeServerHistory({{QStringLiteral("user"), QStringLiteral("Q"), std::nullopt}}, QStringLiteral("b"));
    EXPECT_EQ(publications.count(), 0);
    EXPECT_EQ(model->messages(), shown);
    EXPECT_EQ(model->storedMessages(QStringLiteral("b")).size(), 1);
    EXPECT_EQ(model->errorMessage(), std::nullopt) << "the error clears unless the account is blocked";
}

TEST_F(TranscriptChatViewModelTest, AMergeKeepsTheErrorWhileBlocked)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("a"));
    stream->write("data: {\"description\":\"account_restricted\",\"message\":\"Restricted.\",\"blocked_until\":1765003600}\n\n");
    ASSERT_TRUE(waitUntil([&] { return model->isAccountBlocked(); }));
    // The merge is for another transcript and would clear an ordinary error, but the block keeps
    // this one.
    model->mergeServerHistory({}, QStringLiteral("b"));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Restricted."));
}

TEST_F(TranscriptChatViewModelTest, DemoServiceStreamsItsAnswerAndKeepsAStoredChat)
{
    standin::installDemoRoutes(server);
    standin::installDemoLibrary(server);
    // The demo service checks the token, so one that it issued itself has to be in place before
    // the requests below.
    tokens.issuedToken = signInAtStandin();

    // The demo detail carries a stored chat, which the model shows once merged.
    const json detail = getJson(QStringLiteral("/v1/transcript/demo-transcript-3"));
    QList<TranscriptChatEntry> entries;
    for (const json &entry : detail["transcript"]["chat"])
        entries.append({QString::fromStdString(entry["role"]), QString::fromStdString(entry["text"]), std::nullopt});
    ASSERT_EQ(entries.size(), 2);
    model->selectTranscript(QStringLiteral("demo-transcript-3"));
    model->mergeServerHistory(entries, QStringLiteral("demo-transcript-3"));
    ASSERT_EQ(model->messages().size(), 2);

    ASSERT_TRUE(model->send(QStringLiteral("What happened?"), QStringLiteral("demo-transcript-3")));
    // The demo service streams at its own pace and not on the test's writes, hence the longer
    // limit.
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }, std::chrono::seconds(15)));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Two stored messages, the new question and its answer.
    EXPECT_EQ(model->messages().size(), 4);
    EXPECT_TRUE(lastMessage().text.startsWith(QStringLiteral("About \u201CWhat happened?\u201D")));
    EXPECT_TRUE(lastMessage().text.contains(QStringLiteral("The notes from last time are in the shared folder.")));

    // Without a signed-in token the demo service refuses.
    tokens.issuedToken = QStringLiteral("not-issued");
    ASSERT_TRUE(model->send(QStringLiteral("Again?"), QStringLiteral("demo-transcript-3")));
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("The server could not complete the request (status 401)."));
}

} // namespace
} // namespace quendel::test
