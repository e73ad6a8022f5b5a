#include "readercontentfixture.h"

namespace quendel::test {

using standin::RecordedRequest;
using standin::Reply;

void serveReaderOutputs(standin::StandinServer &server)
{
    // The answer depends on the query: type=utterances gives speaker rows, and anything else gives
    // one formatted text.
    server.on("GET", "/v1/transcript/{id}/translate", [](const RecordedRequest &request) {
        if (request.queryValue(QStringLiteral("type")) == QLatin1String("utterances")) {
            const nlohmann::json rows = nlohmann::json::array(
                {{{"speaker", "Ada"}, {"text", "Bonjour"}, {"start", 0}, {"end", 900}},
                 {{"speaker", "Ben"}, {"text", "Salut"}, {"start", 1000}, {"end", 1800}}});
            // The rows are sent as a string holding JSON, not as a nested array, so the client has
            // to parse them a second time.
            return Reply::json(200, {{"code", 200}, {"utterances", rows.dump()}});
        }
        return Reply::json(200, {{"code", 200}, {"formatted_text", "Bonjour tout le monde"}});
    });
    for (const char *action : {"notes", "follow_up", "outline", "action_items"})
        server.on("GET", QByteArray("/v1/transcript/{id}/") + action,
                  Reply::json(200, {{"code", 200}, {"text", std::string("# ") + action + "\n- one point"}}));
    server.on("GET", "/v1/transcript/{id}/summary", Reply::json(200, {{"code", 200}, {"text", "A short summary."}}));
}

void ReaderContentFixture::SetUp()
{
    WindowFixture::SetUp();
    serveReaderOutputs(server);
    controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
}

void ReaderContentFixture::TearDown()
{
    // The controller goes first, while the client, store and server it was given still exist. The
    // short turn of the event loop then lets work left in the queue finish.
    controller.reset();
    processEventsFor(std::chrono::milliseconds(20));
}

void ReaderContentFixture::openFirstTranscript(const std::function<void(nlohmann::json &row)> &changeRow)
{
    // The row has to change before start() below, so that the first load already brings the
    // changed version.
    if (changeRow) {
        ASSERT_TRUE(library->update("t-1", changeRow));
    }
    await(controller->start());
    // The copy keeps the iterator valid even if selecting the transcript changes the model's own
    // list.
    const QList<TranscriptSummary> rows = list().transcripts();
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [](const TranscriptSummary &row) { return row.uuid == QLatin1String("t-1"); });
    ASSERT_NE(first, rows.end());
    list().selectTranscript(*first, false);
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    processEventsFor(std::chrono::milliseconds(20));
    // Forgets the requests made by opening, so that translations() and similar counts hold only
    // what the test itself causes.
    server.clearRequests();
}

QList<RecordedRequest> ReaderContentFixture::translations() const
{
    return server.requests("GET", "/v1/transcript/t-1/translate");
}

bool ReaderContentFixture::settled()
{
    // Returns true at once if nothing is loading, so the load must have begun before this is
    // called.
    return waitUntil(
        [&] { return !list().isSummaryLoading() && !list().isActionLoading() && !list().isTranslationLoading(); });
}

} // namespace quendel::test
