/*
 * Drives the chat thread widget through a real view model and checks the widgets that result. A
 * question goes in through ask(), the test then plays the service by writing to the stream it gets
 * back, and the model's changes reach the rows as the event loop turns. That is why widget state
 * after a write is read behind waitUntil(). Direct calls on the model, such as a merge, are
 * checked without a wait, except for row positions, which need a layout pass first.
 */
#include "chatfixture.h"

#include "markdown/transcriptmarkdownview.h"
#include "transcripts/chat/transcriptchatmessagerow.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "ui/design/animatedthinkingtext.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

namespace quendel::test {
namespace {

class TranscriptChatThreadTest : public ChatFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the thread is built on its model and clock.
        ChatFixture::SetUp();
        thread = std::make_unique<TranscriptChatThread>(*model, clock);
        // Copying goes through this callback, so a click can be checked against a plain list.
        thread->setCopyAction([this](const QString &text) { copied.append(text); });
        thread->resize(700, 600);
        // isVisible() is true for a child only when its ancestors are shown too, so the error line
        // checks need a shown thread.
        thread->show();
    }
    void TearDown() override
    {
        // The thread was built on *model, so it is destroyed before the base class tears down.
        thread.reset();
        ChatFixture::TearDown();
    }

    // value() gives a null pointer for an index out of range, so check the row count before
    // dereferencing.
    TranscriptChatMessageRow *row(int index) const { return thread->rows().value(index); }

    std::unique_ptr<TranscriptChatThread> thread;
    QStringList copied;
};

TEST_F(TranscriptChatThreadTest, AnAnswerShowsTheThinkingLineUntilItsFirstText)
{
    auto stream = ask(QStringLiteral("What was decided?"), QStringLiteral("t-1"));
    ASSERT_EQ(thread->rows().size(), 2);
    TranscriptChatMessageRow *answer = row(1);
    EXPECT_EQ(answer->bubble(), nullptr);
    ASSERT_NE(answer->thinkingLine(), nullptr);
    EXPECT_EQ(answer->findChildren<QAbstractButton *>().size(), 0) << "no copy button while thinking";

    stream->write("data: {\"delta\":\"The **import** ships first.\"}\n\n");
    ASSERT_TRUE(waitUntil([&] { return answer->bubble() != nullptr; }));
    // Comparing pointers catches a row that was rebuilt with the same content.
    EXPECT_EQ(row(1), answer) << "the row grows in place";
    EXPECT_EQ(answer->thinkingLine(), nullptr);
    ASSERT_NE(answer->bubble()->copyButton(), nullptr) << "copy is there while the answer streams";
    EXPECT_NE(qobject_cast<TranscriptMarkdownView *>(answer->bubble()->body()), nullptr);
    // The order is left, top, right, bottom. Against a question's 12, 10, 12, 10 this leaves 14
    // more at the right and 16 more at the bottom.
    EXPECT_EQ(answer->bubble()->contentInsets(), QMargins(12, 10, 26, 26));
    EXPECT_EQ(answer->bubble()->roleLabel()->text(), QStringLiteral("Quendel"));

    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    QTest::mouseClick(answer->bubble()->copyButton(), Qt::LeftButton);
    // The copy is the Markdown source, asterisks included, not the rendered text.
    EXPECT_EQ(copied, QStringList{QStringLiteral("The **import** ships first.")});
}

TEST_F(TranscriptChatThreadTest, QuestionBubblesHaveNoCopyButtonAndTighterInsets)
{
    auto stream = ask(QStringLiteral("  Short?  "), QStringLiteral("t-1"));
    TranscriptChatBubble *question = row(0)->bubble();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isUser());
    EXPECT_EQ(question->copyButton(), nullptr);
    EXPECT_EQ(question->contentInsets(), QMargins(12, 10, 12, 10));
    EXPECT_EQ(question->roleLabel()->text(), QStringLiteral("You"));
    auto *body = qobject_cast<QLabel *>(question->body());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(), QStringLiteral("Short?"));
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    // A short question keeps its own width, at the trailing side.
    EXPECT_LT(question->width(), TranscriptChatBubble::maxWidth);
    EXPECT_GT(question->geometry().left(), thread->width() / 2);
}

TEST_F(TranscriptChatThreadTest, AFinishedEmptyAnswerIsAnEmptyBubbleWhoseCopyDoesNothing)
{
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    // Ending without a write leaves the answer's text empty, yet the bubble must still replace the
    // thinking line.
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !model->isStreaming(); }));
    TranscriptChatBubble *answer = row(1)->bubble();
    ASSERT_NE(answer, nullptr);
    ASSERT_NE(answer->copyButton(), nullptr);
    QTest::mouseClick(answer->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(copied.isEmpty());
}

TEST_F(TranscriptChatThreadTest, TheErrorLineShowsOnlyWithAnError)
{
    EXPECT_FALSE(thread->errorLine()->isVisible());
    auto stream = ask(QStringLiteral("Hi"), QStringLiteral("t-1"));
    stream->write("data: {\"error\":\"The chat service is busy.\"}\n\n");
    ASSERT_TRUE(waitUntil([&] { return thread->errorLine()->isVisible(); }));
    EXPECT_EQ(thread->errorLine()->text(), QStringLiteral("The chat service is busy."));
    // The notice sits under the last row.
    EXPECT_GT(thread->errorLine()->mapTo(thread.get(), QPoint(0, 0)).y(), row(1)->geometry().bottom());

    model->mergeServerHistory({}, QStringLiteral("t-1"));
    EXPECT_FALSE(thread->errorLine()->isVisible());
    EXPECT_TRUE(thread->rows().isEmpty());
}

TEST_F(TranscriptChatThreadTest, RowsFollowAMergeInOrder)
{
    model->selectTranscript(QStringLiteral("t-1"));
    model->mergeServerHistory({{QStringLiteral("user"), QStringLiteral("Q2"), std::nullopt}}, QStringLiteral("t-1"));
    TranscriptChatMessageRow *q2 = row(0);
    model->mergeServerHistory({{QStringLiteral("user"), QStringLiteral("Q1"), std::nullopt},
                               {QStringLiteral("assistant"), QStringLiteral("A1"), std::nullopt}},
                              QStringLiteral("t-1"));
    ASSERT_EQ(thread->rows().size(), 3);
    // Positions are valid only after the posted layout events have run.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(row(0)->message().text, QStringLiteral("Q1"));
    EXPECT_EQ(row(1)->message().text, QStringLiteral("A1"));
    EXPECT_EQ(row(2), q2) << "the stored question keeps its row";
    EXPECT_LT(row(0)->y(), row(1)->y());
    // QRect::bottom() is y + height - 1, hence the extra 1: a row at 0 with height 40 has bottom
    // 39, and a next row at 50 gives 50 - 39 - 1 = 10.
    EXPECT_EQ(row(1)->y() - row(0)->geometry().bottom() - 1, TranscriptChatThread::rowSpacing);
}

} // namespace
} // namespace quendel::test
