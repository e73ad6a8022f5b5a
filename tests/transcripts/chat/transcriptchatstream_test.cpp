// The limits of an answer's stream: an answer that never ends stops at its cap with the clear
// error, promptly and within bounded memory, keeping the conversation; a compressed stream is
// inflated, or refused when it cannot be read, never shown as text.

#include "chatfixture.h"

#include "eventloopwatch.h"
#include "peakmemory.h"
#include "standin/hostilereplies.h"
#include "transcripts/chat/transcriptchatstream.h"

#include <QElapsedTimer>
#include <iostream>

namespace quendel::test {
namespace {

using standin::Reply;

/// What memory may grow by beyond the cap: one read, and the allocator's and the test's own noise.
constexpr qint64 slackBytes = 16 * 1024 * 1024;

class TranscriptChatStreamTest : public ChatFixture {};

TEST_F(TranscriptChatStreamTest, AnEndlessAnswerStopsAtItsCapKeepingTheConversation)
{
    LogCapture log;
    server.on("POST", "/chat", Reply::endless("data: {\"delta\":\"word \"}\n\n", "text/event-stream"));
    resetPeakMemory();
    const qint64 before = peakMemoryBytes();
    EventLoopWatch watch;
    QElapsedTimer sinceSent;
    sinceSent.start();
    ASSERT_TRUE(model->send(QStringLiteral("Tell me everything"), QStringLiteral("t-1")));

    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    // The cap is passed within milliseconds of the request on the loopback; the answer ends soon after.
    EXPECT_LT(sinceSent.elapsed(), 1000 * sanitizerSlowdown());
    EXPECT_LE(peakMemoryBytes() - before, peakMemoryBound(TranscriptChatStream::maxAnswerBytes + slackBytes));
    EXPECT_LT(watch.longestBusyMs(), 50.0 * sanitizerSlowdown());
    std::cout << "error after " << sinceSent.elapsed() << " ms, memory +" << (peakMemoryBytes() - before) / 1024
              << " KiB, longest turn " << watch.longestBusyMs() << " ms\n";

    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid server response."));
    EXPECT_EQ(log.linesContaining(QStringLiteral("sent an answer longer than 4194304 bytes")).size(), 1);
    ASSERT_EQ(model->messages().size(), 2) << "the conversation is kept";
    EXPECT_EQ(model->messages().first().text, QStringLiteral("Tell me everything"));
    EXPECT_FALSE(lastMessage().isStreaming);
    EXPECT_EQ(chatRequests(), 1);
}

TEST_F(TranscriptChatStreamTest, ACompressedAnswerIsInflatedOrRefusedNeverShownAsText)
{
    server.once("POST", "/chat", standin::gzipped("data: {\"delta\":\"Hello \"}\n\ndata: world\n\ndata: [DONE]\n\n",
                                                  "text/event-stream"));
    ASSERT_TRUE(model->send(QStringLiteral("Hi"), QStringLiteral("t-1")));
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(lastMessage().text, QStringLiteral("Hello world"));

    // Labelled gzip, but not gzip data.
    server.once("POST", "/chat",
                Reply::text(200, "data: raw\n\n", "text/event-stream").withHeader("Content-Encoding", "gzip"));
    ASSERT_TRUE(model->send(QStringLiteral("Again"), QStringLiteral("t-1")));
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid server response."));
    EXPECT_EQ(lastMessage().text, QStringLiteral("Unable to load response."));

    // Compressed lines that inflate past the cap.
    server.once("POST", "/chat",
                standin::gzipped(QByteArray("data: x\n").repeated(TranscriptChatStream::maxAnswerBytes / 8 + 1),
                                 "text/event-stream"));
    ASSERT_TRUE(model->send(QStringLiteral("Once more"), QStringLiteral("t-1")));
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Invalid server response."));
    EXPECT_EQ(model->messages().size(), 6);
}

TEST_F(TranscriptChatStreamTest, ClosingTheChatStopsTheAnswersTransferAtOnce)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    stream->write("data: Part\n\n");
    ASSERT_TRUE(waitForAnswer(QStringLiteral("Part")));
    QElapsedTimer closing;
    closing.start();
    model.reset();
    EXPECT_LT(closing.elapsed(), 500 * sanitizerSlowdown()) << "the stream's thread ends at once";
    EXPECT_TRUE(stream->waitUntilClosed()) << "the service sees the connection closed";
}

} // namespace
} // namespace quendel::test
