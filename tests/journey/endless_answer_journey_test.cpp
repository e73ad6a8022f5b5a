// A transcript chat answer whose stream never ends, met the user's way: the question is typed into
// the open transcript's chat and sent with a click on Send, the answer stops at its cap with the
// chat's error under it and the conversation kept, and the window answers throughout. Photographed
// under a real X server.

#include "shelljourney.h"

#include "app/appjourney.h"
#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "eventloopwatch.h"
#include "peakmemory.h"
#include "screenshotfolder.h"
#include "standin/reply.h"
#include "testsupport.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/chat/transcriptchatstream.h"
#include "transcripts/chat/transcriptchatthread.h"
#include "transcripts/chat/transcriptchatviewmodel.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptreadercolumn.h"
#include "windowclick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <iostream>

namespace quendel::test {
namespace {

using EndlessAnswerJourney = ShellJourney;

TEST_F(EndlessAnswerJourney, ScreenshotOfAnEndlessChatAnswerStoppedAtItsCapWithTheConversationKept)
{
    server().on("POST", "/chat", standin::Reply::endless("data: {\"delta\":\"word \"}\n\n", "text/event-stream"));
    AccountView *view = accountView();
    TranscriptListViewModel &list = view->controller()->transcriptsModel();
    ASSERT_TRUE(clickLibraryRow(*view, list.transcripts().first().recordId));
    ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));
    TranscriptChatViewModel &chat = view->controller()->chatModel();
    TranscriptChatComposer *composer = view->readerColumn()->composer();
    ASSERT_TRUE(waitUntil([&] { return composer->isPromptEditable(); }));
    const int earlier = int(chat.messages().size());

    const QString question = QStringLiteral("What was decided about the launch?");
    clickInWindow(composer->input());
    ASSERT_TRUE(waitUntil([&] { return composer->input()->hasFocus(); }));
    QTest::keyClicks(QApplication::focusWidget(), question);
    ASSERT_TRUE(waitUntil([&] { return composer->sendButton()->isEnabled(); }));

    resetPeakMemory();
    const qint64 before = peakMemoryBytes();
    EventLoopWatch watch;
    QElapsedTimer sinceSent;
    sinceSent.start();
    clickInWindow(composer->sendButton());

    auto *thread = view->findChild<TranscriptChatThread *>();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(waitUntil([&] { return thread->errorLine()->isVisible(); }));
    const qint64 elapsed = sinceSent.elapsed();
    const qint64 grown = peakMemoryBytes() - before;
    std::cout << "error shown after " << elapsed << " ms, memory +" << grown / 1024 << " KiB, longest turn "
              << watch.longestBusyMs() << " ms of work, " << watch.longestGapMs() << " ms on the clock\n";
    EXPECT_EQ(thread->errorLine()->text(), QStringLiteral("Invalid server response."));
    // The cap is passed within milliseconds of the request on the loopback; the error follows soon after.
    EXPECT_LT(elapsed, 1000 * sanitizerSlowdown());
    EXPECT_LT(watch.longestBusyMs(), 50.0 * sanitizerSlowdown());
    EXPECT_LE(grown, peakMemoryBound(TranscriptChatStream::maxAnswerBytes + 16 * 1024 * 1024));

    ASSERT_EQ(chat.messages().size(), earlier + 2) << "the conversation is kept";
    EXPECT_EQ(chat.messages()[earlier].text, question);
    EXPECT_FALSE(chat.isStreaming());
    EXPECT_EQ(server().requests("POST", "/chat").size(), 1);
    EXPECT_TRUE(composer->isPromptEditable()) << "the next question can be asked";

    processEventsFor(std::chrono::milliseconds(300));
    const QString path = screenshotFolder() + QStringLiteral("/chat-answer-past-its-cap.png");
    EXPECT_TRUE(mainWindow()->grab().save(path)) << path.toStdString();
}

} // namespace
} // namespace quendel::test
