/*
 * Builds the server, token and model that the chat tests share, and gives them helpers to queue a
 * streamed reply, send a question and wait for the answer.
 */
#include "chatfixture.h"

namespace quendel::test {

void ChatFixture::SetUp()
{
    // The server must listen before makeModel() takes the chat address from its hosts.
    ASSERT_TRUE(server.listen());
    tokens.issuedToken = token;
    makeModel();
}

void ChatFixture::TearDown()
{
    // The model goes first, then queued events get a moment to run while the server, tokens and
    // workspace still exist.
    model.reset();
    processEventsFor(std::chrono::milliseconds(20));
}

void ChatFixture::makeModel(std::chrono::milliseconds flushInterval)
{
    // Drops the old model before the new one is built, so that two never use the same workspace at
    // once.
    model.reset();
    model = std::make_unique<TranscriptChatViewModel>(
        tokens, &workspace, TranscriptChatViewModel::chatURL(server.serviceHosts()), clock, flushInterval);
}

std::shared_ptr<standin::ReplyStream> ChatFixture::serveStream()
{
    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/chat", standin::Reply::eventStream(stream));
    return stream;
}

std::shared_ptr<standin::ReplyStream> ChatFixture::ask(const QString &question, const QString &transcript)
{
    // The reply must be queued before the question is sent, or the request would find no stream.
    auto stream = serveStream();
    EXPECT_TRUE(model->send(question, transcript));
    EXPECT_TRUE(stream->waitUntilAttached());
    return stream;
}

bool ChatFixture::waitForAnswer(const QString &text)
{
    return waitUntil([&] { return lastMessage().text == text; });
}

} // namespace quendel::test
