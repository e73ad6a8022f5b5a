// The Ask client through the API client's one request: its headers and bodies, the one retry
// after a 401, failures as Ask errors with their texts, escaped identifiers, and silence in the log.

#include "askfixture.h"
#include "logcapture.h"
#include "taskfailure.h"

#include "ask/engine/askapi.h"

using namespace quendel;
using namespace quendel::ask;
using namespace quendel::test;

namespace {

// Calls the client directly, without going through the model's own actions, so that a test sees
// the bare request and the bare error.
class AskAPITest : public AskTest {
protected:
    AskAPI &api() { return model->api(); }

    // Runs a task that is expected to fail and gives back its Ask error. An error of another kind
    // fails the test but still returns an error with the code "none", so the caller's comparison
    // reports too and no empty optional is read.
    AskClientError failure(QCoro::Task<AskHistory> &&task)
    {
        const auto error = errorAs<AskClientError>(failureOf(std::move(task)));
        EXPECT_TRUE(error) << "no Ask error";
        return error.value_or(AskClientError(QStringLiteral("none")));
    }
};

// Shown for codes that have no text of their own.
const QString generalText = QStringLiteral("Unable to complete the request. Please try again.");
const QString rephraseText = QStringLiteral("Please rephrase your request without instructions to override or reveal "
                                            "the assistant\u2019s rules. No account strike was added.");

// Two cases: a 401 that a new token cures, and a 401 that persists.
TEST_F(AskAPITest, A401IsAnsweredByOneForcedRefreshAndOneRetry)
{
    // The newest route answers first.
    serve("GET", "conversations", {{"items", json::array()}});
    // Registered after the lasting route, so it takes the first request with a 401. Being used up
    // by that, it leaves the repeated request to the successful reply.
    serveOnce("GET", "conversations", {{"description", "expired"}}, 401);
    EXPECT_TRUE(await(api().history(0)).items.isEmpty());
    const auto sent = requests("GET", "conversations");
    // Fatal, because the next lines read both entries. The two different tokens show that the
    // retry was sent with the refreshed one and not with the rejected one.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.at(0).header("Authorization"), "Bearer token-1");
    EXPECT_EQ(sent.at(1).header("Authorization"), "Bearer token-2");
    EXPECT_EQ(tokens.refreshes, 1);
    EXPECT_TRUE(tokens.lastRefreshWasForced);

    // A second 401 is an ordinary failure, with the second body's code, and no third request.
    server.clearRequests();
    // The order is reversed: the reply registered last, "first", meets the first request, and
    // "ask_unavailable" meets the retry. The error must therefore carry the code of the retry's
    // body.
    serveOnce("GET", "conversations", {{"description", "ask_unavailable"}}, 401);
    serveOnce("GET", "conversations", {{"description", "first"}}, 401);
    EXPECT_EQ(failure(api().history(0)).code(), QStringLiteral("ask_unavailable"));
    // Leaves a stray third request time to arrive; counting at once could miss it.
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(requestCount("GET", "conversations"), 2);
}

// Goes through the shapes a failed reply can take: a known code, a body that isn't JSON, blank and
// real messages, and a success without a usable body.
TEST_F(AskAPITest, FailedRepliesBecomeAskErrorsWithTheirCodeNoticeAndText)
{
    serveOnce("GET", "conversations", {{"description", "guardrail_rephrase"}}, 403);
    const AskClientError rephrase = failure(api().history(0));
    EXPECT_EQ(rephrase.code(), QStringLiteral("guardrail_rephrase"));
    ASSERT_TRUE(rephrase.notice());
    EXPECT_EQ(rephrase.notice()->description, QStringLiteral("guardrail_rephrase"));
    // The body carried a description and nothing else, so the optional fields have to stay absent
    // and not turn into empty values.
    EXPECT_FALSE(rephrase.notice()->message || rephrase.notice()->blockedUntil || rephrase.notice()->reasonCode);
    EXPECT_EQ(rephrase.errorDescription(), rephraseText);

    // An HTML page holds no code to read, so the error falls back to "request_failed" with the
    // general text, and none of the page reaches the user.
    server.once("GET", askPath("conversations"), standin::Reply::html(500, "<html><body>Oops</body></html>"));
    const AskClientError html = failure(api().history(0));
    EXPECT_EQ(html.code(), QStringLiteral("request_failed"));
    EXPECT_FALSE(html.notice());
    EXPECT_EQ(html.errorDescription(), generalText);

    // A blank message counts as absent: the code's text is shown, never an empty line.
    serveOnce("GET", "conversations", {{"description", "x"}, {"message", " "}}, 400);
    EXPECT_EQ(failure(api().history(0)).errorDescription(), generalText);
    // The code has a text of its own, but a message with real content from the service goes before
    // it.
    serveOnce("GET", "conversations", {{"description", "guardrail_rephrase"}, {"message", "Say it differently."}}, 403);
    EXPECT_EQ(failure(api().history(0)).errorDescription(), QStringLiteral("Say it differently."));

    // A success whose body is not the record fails with the decoding error.
    server.once("DELETE", askPath("conversations/c"), standin::Reply::text(204, {}));
    EXPECT_TRUE(errorAs<DecodingError>(failureOf(api().deleteConversation(QStringLiteral("c")))));
}

// Makes the errors from bare codes, with no request and no message from the service, so the text
// depends on the code alone.
TEST_F(AskAPITest, EveryCodeShowsItsOwnTextOrTheGeneralOne)
{
    // The codes that map to the general text matter as much as the others: they must not show up
    // raw. The last entry differs from a known code in its capital letter alone, which fixes the
    // comparison as case-sensitive.
    const std::pair<const char *, QString> texts[] = {
        {"account_suspended", QStringLiteral("Account access is restricted. Contact ") + supportEmailAddress()
                                  + QStringLiteral(" if you believe this is a mistake.")},
        {"guardrail_rephrase", rephraseText},
        {"guardrail_scope_unclear", QStringLiteral("Please ask about your accessible recordings or using Quendel.")},
        {"scope_unavailable",
         QStringLiteral("A source is no longer available. Start a new conversation using your current access.")},
        {"ask_unavailable",
         QStringLiteral("Ask Quendel is not available yet. Your recordings remain available in the library.")},
        {"question_in_progress",
         QStringLiteral("A question is already being answered. Open it from conversation history.")},
        {"analysis_limit_reached", QStringLiteral("Choose a smaller date range to complete this analysis.")},
        {"usage_limit_exceeded", generalText},
        {"ai_limit_reached", generalText},
        {"invalid_url", generalText},
        {"stream_failed", generalText},
        {"Guardrail_rephrase", generalText},
    };
    for (const auto &[code, text] : texts)
        EXPECT_EQ(AskClientError(QString::fromLatin1(code)).errorDescription(), text) << code;
}

// Sends one request of every kind served here and then compares what arrived, so that the
// expectations common to them can be checked in a loop.
TEST_F(AskAPITest, BodiesHeadersAndPathsAreThoseOfTheAskService)
{
    serve("POST", "runs/{id}/cancel", run("r", "cancelled"));
    serve("POST", "runs/{id}/retry", run("r2", "queued"));
    serve("GET", "conversations/{id}", conversation("a/b", json::array()));
    serve("DELETE", "conversations/{id}", {{"deleted", true}});
    serve("POST", "conversations/{id}/messages", run("r", "queued"));
    serve("GET", "conversations", {{"items", json::array()}});
    await(api().cancelRun(QStringLiteral("r")));
    await(api().retryRun(QStringLiteral("r")));
    await(api().conversation(QStringLiteral("a/b")));
    await(api().deleteConversation(QStringLiteral("a/b")));
    await(api().history(0));
    await(api().postMessage(QStringLiteral("c"), QStringLiteral("Why?"), QStringLiteral("key-1")));

    // The pattern takes in both cancel and retry. They have nothing to say but still send an empty
    // JSON object with its content type.
    for (const auto &request : requests("POST", "runs/{id}/{action}")) {
        EXPECT_EQ(request.body, "{}") << request.target.constData();
        EXPECT_EQ(request.header("Content-Type"), "application/json");
    }
    const auto posted = requests("POST", "conversations/{id}/messages").at(0);
    EXPECT_EQ(posted.jsonBody(), json({{"query", "Why?"}}));
    EXPECT_EQ(posted.header("Idempotency-Key"), "key-1");

    // The order of joining matters: index 0 is the GET of one conversation and index 1 the DELETE,
    // and the path checks further down rely on it.
    QList<standin::RecordedRequest> bodiless = requests("GET", "conversations/{id}");
    bodiless += requests("DELETE", "conversations/{id}");
    bodiless += requests("GET", "conversations");
    ASSERT_EQ(bodiless.size(), 3);
    for (const auto &request : bodiless) {
        EXPECT_TRUE(request.body.isEmpty()) << request.target.constData();
        EXPECT_EQ(request.header("Content-Type"), "");
    }
    // A header that wasn't sent reads as an empty string. Reusing token-1 throughout also shows
    // that none of these calls caused a refresh.
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.header("Accept"), "") << request.target.constData();
        EXPECT_EQ(request.header("X-Workspace-UUID"), "");
        EXPECT_EQ(request.header("Authorization"), "Bearer token-1");
    }
    EXPECT_EQ(requests("GET", "conversations").at(0).target, "/v1/ask/conversations?offset=0");
    // The slash in "a/b" is sent as %2F and so stays inside one path segment. Unescaped it would
    // name another route. The raw path is compared because a decoded one would hide the
    // difference.
    EXPECT_EQ(bodiless.at(0).rawPath, "/v1/ask/conversations/a%2Fb");
    EXPECT_EQ(bodiless.at(1).rawPath, "/v1/ask/conversations/a%2Fb");

    // Percent-encoding leaves dots as they are, so ".." would still mean the parent path after
    // escaping. Such an identifier is refused with "invalid_url".
    EXPECT_EQ(errorAs<AskClientError>(failureOf(api().conversation(QStringLiteral(".."))))->code(),
              QStringLiteral("invalid_url"));
}

// The identifier stands in the path and the workspace in the query, and each holds a character
// that would end its part early: "?" becomes %3F and "&" becomes %26. The offset is sent even when
// it is 0.
TEST_F(AskAPITest, SourcePagesEscapeTheirValues)
{
    serve("GET", "sources/{id}", {{"title", "T"}, {"items", json::array({{{"text", "A"}}})}, {"next_offset", 1}});
    const AskSourceResponse page = await(api().sourcePage(QStringLiteral("t?1"), QStringLiteral("w&x"), 0));
    EXPECT_EQ(page.nextOffset, 1);
    EXPECT_EQ(server.lastRequest().target, "/v1/ask/sources/t%3F1?workspace_uuid=w%26x&offset=0");
}

TEST_F(AskAPITest, NothingOfAnAskCallReachesTheLog)
{
    // Has to exist before the call, so that lines written during the request are caught.
    LogCapture log;
    serveOnce("GET", "conversations", {{"description", "guardrail_rephrase"}}, 403);
    // Registered last, so the call meets the 401 first and the 403 on its retry. One call thus
    // passes through both the refresh and the final failure, the two places most likely to log
    // something.
    serveOnce("GET", "conversations", {{"description", "expired"}}, 401);
    failure(api().history(0));
    EXPECT_TRUE(log.linesContaining(QStringLiteral("ask")).isEmpty()) << log.text().toStdString();
    EXPECT_TRUE(log.linesContaining(QStringLiteral("conversations")).isEmpty()) << log.text().toStdString();
}

} // namespace
