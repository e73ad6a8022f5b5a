#include "askfixture.h"

#include <QMutex>
#include <QMutexLocker>

namespace quendel::test {

namespace {
// Held just for the append, the look-up or the final loop, and not while waiting, so that a
// handler can add its stream in the meantime.
QMutex streamsMutex;
} // namespace

AskTest::AskTest()
{
    // The server must listen before the client is built from its hosts. A constructor cannot use
    // the ASSERT macros, as they return a value-less `return`, so a failure here is recorded and
    // construction goes on.
    EXPECT_TRUE(server.listen());
    client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    model = std::make_unique<ask::AskQuendelModel>(*client, clock);
}

AskTest::~AskTest()
{
    // The model goes first because it was built on the client and the clock.
    model.reset();
    // Lets aborted connections and cancelled waits finish before the client goes.
    processEventsFor(std::chrono::milliseconds(20));
    client.reset();
    QMutexLocker lock(&streamsMutex);
    // Ends the streams while the server still exists; members are destroyed only after this body.
    for (const auto &stream : std::as_const(streams))
        stream->end();
}

void AskTest::serve(const QByteArray &method, const QByteArray &path, const json &body, int status)
{
    server.on(method, askPath(path), standin::Reply::json(status, body));
}

void AskTest::serveOnce(const QByteArray &method, const QByteArray &path, const json &body, int status)
{
    server.once(method, askPath(path), standin::Reply::json(status, body));
}

QList<standin::RecordedRequest> AskTest::requests(const QByteArray &method, const QByteArray &path) const
{
    return server.requests(method, askPath(path));
}

bool AskTest::waitForRequests(const QByteArray &method, const QByteArray &path, int count) const
{
    return waitUntil([&] { return requestCount(method, path) >= count; });
}

void AskTest::serveEventStreams()
{
    server.on("GET", askPath("runs/{id}/events"), [this](const standin::RecordedRequest &) {
        auto stream = std::make_shared<standin::ReplyStream>();
        QMutexLocker lock(&streamsMutex);
        streams.append(stream);
        return standin::Reply::eventStream(stream);
    });
}

std::shared_ptr<standin::ReplyStream> AskTest::waitForStream(int count)
{
    const auto arrived = [&] {
        QMutexLocker lock(&streamsMutex);
        return streams.size() >= count;
    };
    EXPECT_TRUE(waitUntil(arrived)) << "connection " << count << " never came";
    QMutexLocker lock(&streamsMutex);
    // Picks the stream by connection number, so `waitForStream(1)` gives the first one even if a
    // second has arrived. After a timeout the result is null.
    return streams.size() >= count ? streams.at(count - 1) : nullptr;
}

void AskTest::open(const QByteArray &id, const json &body)
{
    serve("GET", "conversations/" + id, body);
    await(model->openConversation(QString::fromUtf8(id)));
}

void AskTest::advanceWhenWaiting(std::chrono::milliseconds duration)
{
    // Waiting first makes sure the advance has a sleep to act on. A failed ASSERT leaves just this
    // helper, and the calling test continues.
    ASSERT_TRUE(waitUntil([&] { return clock.pendingSleeps() > 0; })) << "nothing waits on the clock";
    clock.advance(duration);
}

json AskTest::message(const std::string &id, const std::string &role, const std::string &text, const std::string &status)
{
    return {{"id", id}, {"role", role}, {"text", text}, {"status", status}};
}

json AskTest::conversation(const std::string &id, json messages, json run)
{
    json body = {{"id", id}, {"title", "Conversation " + id}, {"scope", {{"type", "all"}}}, {"messages", messages}};
    // Without a run the key is left out, while null `messages` are written as null, as in the
    // history entries.
    if (!run.is_null())
        body["run"] = run;
    return body;
}

json AskTest::run(const std::string &id, const std::string &state)
{
    return {{"id", id}, {"state", state}};
}

json AskTest::citation(int number)
{
    return {{"number", number},         {"transcript_uuid", std::string("t").append(std::to_string(number))},
            {"workspace_uuid", "w"},    {"title", "Title"},
            {"excerpt", "Excerpt"},     {"created_at", 1700000000}};
}

} // namespace quendel::test
