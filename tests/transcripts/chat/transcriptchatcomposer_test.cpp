#include "chatfixture.h"

#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "ui/design/activityindicator.h"

#include <QAbstractButton>
#include <QTest>

namespace quendel::test {
namespace {

using standin::Reply;

class TranscriptChatComposerTest : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        composer = std::make_unique<TranscriptChatComposer>(*model);
        composer->setDetailLoaded(true);
        composer->setChatPermitted(true);
        composer->setTranscriptUUID(QStringLiteral("t-1"));
        composer->resize(700, 120);
        composer->show();
    }
    void TearDown() override
    {
        composer.reset();
        ChatFixture::TearDown();
    }

    void pressReturn() { QTest::keyClick(composer->input(), Qt::Key_Return); }

    /// Blocks the account for an hour through a refused question.
    void blockAccount()
    {
        const qint64 until = clock.now().toSecsSinceEpoch() + 3600;
        server.once("POST", "/chat",
                    Reply::json(500, {{"description", "account_suspended"}, {"message", "Suspended."},
                                      {"blocked_until", until}}));
        composer->setPrompt(QStringLiteral("first"));
        ASSERT_TRUE(composer->submitTranscriptPrompt());
        ASSERT_TRUE(waitUntil([&] { return model->isAccountBlocked() && !model->isStreaming(); }));
        server.clearRequests();
    }

    std::unique_ptr<TranscriptChatComposer> composer;
};

TEST_F(TranscriptChatComposerTest, ReturnSendsTheTrimmedPromptOnceAndClearsIt)
{
    LogCapture log;
    auto stream = serveStream();
    composer->setPrompt(QStringLiteral("  hi \n"));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    pressReturn();
    ASSERT_TRUE(stream->waitUntilAttached());
    EXPECT_EQ(chatRequests(), 1);
    EXPECT_EQ(server.lastRequest().jsonBody().value("query", ""), "hi");
    EXPECT_EQ(server.lastRequest().jsonBody().value("uuid", ""), "t-1");
    EXPECT_EQ(composer->prompt(), QString());
    EXPECT_EQ(log.linesContaining(QStringLiteral("[transcript] Transcript prompt submitted. length=2")).size(), 1);

    // While the answer streams the input is read-only and Send shows progress, disabled.
    EXPECT_FALSE(composer->input()->isEditable());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_TRUE(composer->progressIndicator()->isVisible());
    // Return now sends nothing and cuts off nothing.
    composer->setPrompt(QStringLiteral("second"));
    pressReturn();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 1);
    EXPECT_EQ(composer->prompt(), QStringLiteral("second"));
    EXPECT_FALSE(stream->isClosed());

    stream->end();
    ASSERT_TRUE(waitUntil([&] { return composer->input()->isEditable(); }));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    EXPECT_FALSE(composer->progressIndicator()->isVisible());
}

TEST_F(TranscriptChatComposerTest, ABlankPromptSendsNothing)
{
    composer->setPrompt(QStringLiteral(" \n\t "));
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_TRUE(composer->input()->isEditable());
    pressReturn();
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 0);
    EXPECT_TRUE(model->messages().isEmpty());
}

TEST_F(TranscriptChatComposerTest, ReturnWhileBlockedKeepsTheTypedText)
{
    blockAccount();
    EXPECT_FALSE(composer->input()->isEditable());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    composer->setPrompt(QStringLiteral("typed before"));
    pressReturn();
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 0);
    EXPECT_EQ(composer->prompt(), QStringLiteral("typed before"));

    // A block that ends exactly now frees the input.
    clock.setNow(*model->accountBlockedUntil());
    composer->refresh();
    EXPECT_TRUE(composer->input()->isEditable());
    EXPECT_TRUE(composer->sendButton()->isEnabled());
}

TEST_F(TranscriptChatComposerTest, WithoutChatPermissionTheBarIsDimmedAndReadOnly)
{
    EXPECT_EQ(composer->barOpacity(), 1.0);
    composer->setChatPermitted(false);
    EXPECT_EQ(composer->barOpacity(), TranscriptChatComposer::dimmedOpacity);
    EXPECT_FALSE(composer->input()->isEditable());
    composer->setPrompt(QStringLiteral("hi"));
    pressReturn();
    composer->setChatPermitted(true);
    composer->setDetailLoaded(false);
    EXPECT_EQ(composer->barOpacity(), TranscriptChatComposer::dimmedOpacity);
    pressReturn();
    processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(chatRequests(), 0);
    EXPECT_EQ(composer->prompt(), QStringLiteral("hi"));
}

TEST_F(TranscriptChatComposerTest, InputMetricsFollowTheLineHeight)
{
    const QFont font = composer->input()->font();
    const int line = int(std::ceil(QFontMetricsF(font).lineSpacing()));
    const int inset = TranscriptChatComposer::promptInset(font);
    EXPECT_EQ(inset, std::max(0, (24 - line) / 2));
    EXPECT_EQ(TranscriptChatComposer::promptMinHeight(font), std::max(24, line + 2 * inset));
    EXPECT_EQ(TranscriptChatComposer::promptMaxHeight(font), line * 12 + 2 * inset + PromptInputTextView::roomBelowLastLine);
    EXPECT_EQ(composer->input()->placeholder(), QStringLiteral("Ask your transcript anything"));
    EXPECT_EQ(composer->input()->configuration(), PromptInputTextView::Configuration::Transcript);
}

} // namespace
} // namespace quendel::test
