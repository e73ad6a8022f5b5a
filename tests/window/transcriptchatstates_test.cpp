// The transcript chat's failure and account-block states in the signed-in window: a failed answer
// says so with "Retry", which asks the same question once more in its place; an account block
// makes the composer refuse input, and nothing more reaches the chat service. A very long answer
// streams in without holding up the event loop.

#include "window/accountview.h"

#include "standin/replystream.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatmessagerow.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptreadercolumn.h"
#include "eventloopwatch.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QMenu>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using standin::Reply;

namespace {

/// About `bytes` of Markdown as a long answer holds it: headings, paragraphs with emphasis and
/// links, lists, quotes and code, every paragraph distinct.
QString longMarkdownAnswer(qsizetype bytes)
{
    QString text;
    for (int section = 0; text.size() < bytes; ++section) {
        text += QStringLiteral("## Part %1 of the answer\n\n").arg(section);
        text += QStringLiteral("The meeting came back to item %1 several times: **the budget** was *discussed*, "
                               "and [the notes](https://example.invalid/%1) hold `figure-%1`. Speaker %2 asked "
                               "for a summary of what changed since the review of week %1.\n\n")
                    .arg(section)
                    .arg(section % 7);
        text += QStringLiteral("- first point of section %1\n- second point, with *emphasis* %1\n"
                               "- third point, with **strong** text %1\n\n")
                    .arg(section);
        text += QStringLiteral("> Quoted remark number %1 from the transcript.\n\n```\ncode line %1\n```\n\n").arg(section);
    }
    return text;
}

class TranscriptChatStatesTest : public AccountViewFixture {
protected:
    /// Shows the window with the transcript "t-2" open and its chat ready.
    void openTranscript()
    {
        TranscriptListViewModel &list = showLoaded();
        list.selectTranscript(list.transcripts().first(), false);
        ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
        composer = view->findChild<TranscriptReaderColumn *>()->composer();
        thread = view->findChild<TranscriptChatThread *>();
        ASSERT_NE(thread, nullptr);
        ASSERT_TRUE(waitUntil([&] { return composer->isPromptEditable(); }));
        // The chat the service keeps for the transcript comes with its detail.
        ASSERT_TRUE(waitUntil([&] { return !chat().messages().isEmpty(); }));
        earlier = int(chat().messages().size());
    }

    /// Types `question` into the composer and sends it with Ctrl+Return, as a user does.
    void ask(const QString &question)
    {
        composer->input()->setFocus();
        QTest::keyClicks(composer->input(), question);
        QTest::keyClick(composer->input(), Qt::Key_Return, Qt::ControlModifier);
    }

    QStringList askedQuestions() const
    {
        QStringList questions;
        for (const standin::RecordedRequest &request : server.requests("POST", "/chat"))
            questions << QString::fromStdString(request.jsonBody().value("query", std::string()));
        return questions;
    }

    TranscriptChatViewModel &chat() { return view->controller()->chatModel(); }

    TranscriptChatComposer *composer = nullptr;
    TranscriptChatThread *thread = nullptr;
    int earlier = 0;
};

TEST_F(TranscriptChatStatesTest, AFailedAnswerOffersRetryWhichAsksTheQuestionOnceMore)
{
    openTranscript();
    server.once("POST", "/chat", Reply::json(503, {{"message", "The chat service is busy."}}));
    ask(QStringLiteral("What was decided?"));
    ASSERT_TRUE(waitUntil([&] { return thread->retryButton()->isVisible(); }));
    EXPECT_EQ(thread->errorLine()->text(), QStringLiteral("The chat service is busy."));
    ASSERT_EQ(chat().messages().size(), earlier + 2);
    EXPECT_EQ(chat().messages().last().text, QStringLiteral("Unable to load response."));
    // The failure shows once: the notice stands in for the empty answer's bubble and its Copy button.
    ASSERT_TRUE(waitUntil([&] { return thread->rows().size() == earlier + 2 && thread->rows().last()->height() == 0; }))
        << "the failed answer's bubble still shows";
    EXPECT_FALSE(thread->rows().last()->isEnabled());
    EXPECT_TRUE(composer->isPromptEditable()) << "a failure does not lock the composer";

    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/chat", Reply::eventStream(stream));
    QTest::mouseClick(thread->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(stream->waitUntilAttached());
    EXPECT_EQ(askedQuestions(), QStringList({QStringLiteral("What was decided?"), QStringLiteral("What was decided?")}));
    EXPECT_FALSE(thread->errorLine()->isVisible());
    EXPECT_FALSE(thread->retryButton()->isVisible()) << "nothing to retry while the answer streams";
    stream->writeEvent(R"({"delta":"The plan stands."})");
    stream->writeEvent("[DONE]");
    stream->end();
    ASSERT_TRUE(waitUntil([&] { return !chat().isStreaming(); }));
    // The question stands once, followed by its answer; the failed attempt is gone.
    ASSERT_EQ(chat().messages().size(), earlier + 2);
    EXPECT_EQ(chat().messages()[earlier].text, QStringLiteral("What was decided?"));
    EXPECT_EQ(chat().messages()[earlier + 1].text, QStringLiteral("The plan stands."));
    EXPECT_EQ(thread->rows().size(), earlier + 2);
    EXPECT_EQ(askedQuestions().size(), 2);
}

TEST_F(TranscriptChatStatesTest, DuringAnAccountBlockTheComposerIsDisabledAndNothingIsSent)
{
    openTranscript();
    const qint64 until = QDateTime::currentSecsSinceEpoch() + 3600;
    server.once("POST", "/chat",
                Reply::json(403, {{"description", "account_suspended"}, {"message", "Suspended."},
                                  {"blocked_until", until}}));
    ask(QStringLiteral("first"));
    ASSERT_TRUE(waitUntil([&] { return chat().isAccountBlocked() && !chat().isStreaming(); }));
    ASSERT_TRUE(waitUntil([&] { return thread->errorLine()->isVisible(); }));
    EXPECT_EQ(thread->errorLine()->text(), QStringLiteral("Suspended."));
    EXPECT_FALSE(thread->retryButton()->isVisible()) << "no retry while blocked";
    EXPECT_FALSE(composer->isPromptEditable());
    EXPECT_TRUE(composer->input()->isReadOnly());
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_EQ(composer->barOpacity(), TranscriptChatComposer::dimmedOpacity);

    // Typing, Ctrl+Return and the send button all leave the service alone.
    ask(QStringLiteral("second"));
    composer->setPrompt(QStringLiteral("third"));
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    processEventsFor(200ms);
    EXPECT_EQ(askedQuestions(), QStringList({QStringLiteral("first")}));
    EXPECT_EQ(chat().messages().size(), earlier + 2);
}

TEST_F(TranscriptChatStatesTest, AskingAboutAPassageLeavesTheFocusInTheComposer)
{
    openTranscript();
    view->activateWindow();
    QApplication::setActiveWindow(view.get());
    TranscriptRowDocumentView *document = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        document = view->findChild<TranscriptRowDocumentView *>();
        return document && !document->rows().isEmpty();
    }));
    TranscriptNativeRow *row = document->rows().first();
    row->setFocus(Qt::MouseFocusReason);
    std::unique_ptr<QMenu> menu(row->passageMenu());
    QAction *ask = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QStringLiteral("Ask AI about this"))
            ask = action;
    ASSERT_NE(ask, nullptr);
    ask->trigger();
    ASSERT_TRUE(composer->prompt().startsWith(QStringLiteral("About this passage:")));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Why?"));
    EXPECT_TRUE(composer->prompt().endsWith(QStringLiteral("\n\nWhy?"))) << composer->prompt().toStdString();
}

TEST_F(TranscriptChatStatesTest, AMegabyteAnswerStreamsInWithoutHoldingUpTheEventLoop)
{
    openTranscript();
    auto stream = std::make_shared<standin::ReplyStream>();
    server.once("POST", "/chat", Reply::eventStream(stream));
    const QString answer = longMarkdownAnswer(1'000'000);
    ask(QStringLiteral("Tell me everything."));
    ASSERT_TRUE(stream->waitUntilAttached());

    // Pieces of 2,000 characters, one every 2 ms, as a fast service sends them.
    EventLoopWatch loop;
    qsizetype sent = 0;
    QTimer writer;
    writer.setInterval(2);
    QObject::connect(&writer, &QTimer::timeout, [&] {
        if (sent >= answer.size()) {
            stream->writeEvent("[DONE]");
            stream->end();
            writer.stop();
            return;
        }
        const nlohmann::json piece = {{"delta", answer.mid(sent, 2000).toStdString()}};
        sent += 2000;
        stream->writeEvent(QByteArray::fromStdString(piece.dump()));
    });
    writer.start();
    ASSERT_TRUE(waitUntil([&] { return !writer.isActive() && !chat().isStreaming(); }, 120s));
    // The answer's view takes its last slices after the stream has ended.
    processEventsFor(1500ms);
    EXPECT_EQ(chat().messages().last().text, answer);
    // Layout shares one slice of 8 ms a frame across every asking of heights, so turns stay near
    // 35 ms of work even on a busy machine; one shared with a full test run stretches the thread's
    // own processor time up to threefold, and the clock more. The bounds catch a layout that is no
    // longer sliced (turns of hundreds of milliseconds), not the last milliseconds.
    EXPECT_LT(loop.longestBusyMs(), 100 * sanitizerSlowdown()) << "the event loop stood still too long";
    EXPECT_LT(loop.longestGapMs(), 2000 * sanitizerSlowdown());
    std::cout << "longest turn " << loop.longestBusyMs() << " ms of work, " << loop.longestGapMs() << " ms on the clock\n";
}

} // namespace
