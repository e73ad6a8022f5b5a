#include "readertranscriptfixture.h"

#include "transcripts/library/transcriptlistviewmodel.h"

#include <QSettings>

namespace quendel::test {

nlohmann::json utteranceJson(const std::string &speaker, const std::string &text, qint64 start)
{
    nlohmann::json utterance{{"speaker", speaker}, {"text", text}};
    // Zero is a valid start and is kept. A start of 3000 gives an end of 3900, 100 ms before the
    // next alternating utterance.
    if (start >= 0) {
        utterance["start"] = start;
        utterance["end"] = start + 900;
    }
    return utterance;
}

nlohmann::json alternatingUtterances(int count, const std::function<std::string(int)> &text)
{
    nlohmann::json utterances = nlohmann::json::array();
    for (int i = 0; i < count; ++i)
        utterances.push_back(utteranceJson(i % 2 ? "Bob" : "Ann", text(i), 1000 * i));
    return utterances;
}

void ReaderTranscriptFixture::SetUp()
{
    WindowFixture::SetUp();
    controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
}

void ReaderTranscriptFixture::TearDown()
{
    // The controller was built on the client, store and server, so it goes first, while they still
    // exist.
    controller.reset();
    processEventsFor(std::chrono::milliseconds(20));
    QSettings defaults;
    // allKeys() returns a copy, so removing keys inside the loop is harmless.
    for (const QString &key : defaults.allKeys()) {
        if (key.startsWith(QStringLiteral("quendel.passageBookmarks.")))
            defaults.remove(key);
    }
}

void ReaderTranscriptFixture::openWith(const nlohmann::json &utterances)
{
    ASSERT_TRUE(library->update("t-2", [&](nlohmann::json &row) { row["utterances"] = utterances; }));
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    ASSERT_FALSE(list.transcripts().isEmpty());
    list.selectTranscript(list.transcripts().first(), false);
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    settle();
}

void ReaderTranscriptFixture::settle()
{
    processEventsFor(std::chrono::milliseconds(30));
}

} // namespace quendel::test
