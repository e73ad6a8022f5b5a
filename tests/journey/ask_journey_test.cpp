// An Ask answer whose event stream never ends (a line without end, or valid events without end),
// met the user's way: the question is typed and sent in the main window, the chat says the answer
// could not be read and keeps the conversation, and the window answers throughout. Photographed
// under a real X server.

#include "shelljourney.h"

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "ask/screen/askcomposerview.h"
#include "ask/screen/askmessagerow.h"
#include "ask/screen/askquendelview.h"
#include "eventloopwatch.h"
#include "peakmemory.h"
#include "screenshotfolder.h"
#include "standin/reply.h"
#include "testsupport.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "window/accountview.h"
#include "windowclick.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <iostream>

namespace quendel::test {
namespace {

class AskJourney : public ShellJourney {
protected:
    /// Asks a question in Ask Quendel, the user's way, while the run's event stream sends `piece`
    /// without end: the chat says the answer could not be read and keeps the question, the window
    /// answers throughout, memory stays bounded and the stream is not read again.
    void expectAnswerUnreadable(const QByteArray &piece)
    {
        server().on("GET", "/v1/ask/runs/{id}/events", standin::Reply::endless(piece, "text/event-stream"));
        AskQuendelView *view = openAsk();
        ASSERT_NE(view, nullptr) << "Ask Quendel opens from the library panel";

        const QString question = QStringLiteral("What did we decide about the launch?");
        clickInWindow(view->composer()->input());
        ASSERT_TRUE(waitUntil([&] { return view->composer()->input()->hasFocus(); }));
        QTest::keyClicks(QApplication::focusWidget(), question);
        ASSERT_TRUE(waitUntil([&] { return view->composer()->canSend(); }));
        clickInWindow(view->composer()->sendButton());

        // From the moment the endless stream is opened.
        ASSERT_TRUE(waitUntil([&] { return !server().requests("GET", "/v1/ask/runs/{id}/events").isEmpty(); }));
        resetPeakMemory();
        const qint64 before = peakMemoryBytes();
        EventLoopWatch watch;
        EXPECT_TRUE(waitUntil([&] { return view->bannerText().has_value(); }));
        EXPECT_EQ(view->bannerText(), QStringLiteral("The answer could not be read. Please try again."));
        EXPECT_LT(watch.longestBusyMs(), 50.0);
        EXPECT_LE(peakMemoryBytes() - before, peakMemoryBound(16 * 1024 * 1024));
        std::cout << "longest turn " << watch.longestBusyMs() << " ms, memory +" << (peakMemoryBytes() - before) / 1024
                  << " KiB\n";

        bool questionShown = false;
        for (AskMessageRow *row : view->messageRows())
            questionShown = questionShown || (row->isVisible() && row->message().text == question);
        EXPECT_TRUE(questionShown) << "the question stays in the chat";
        EXPECT_EQ(server().requests("GET", "/v1/ask/runs/{id}/events").size(), 1) << "the same stream is not read again";
    }

    /// Opens Ask Quendel from the library panel's entry, as a user does.
    AskQuendelView *openAsk()
    {
        auto *rows = accountView()->findChild<LibraryPanelView *>();
        if (!rows)
            return nullptr;
        LibraryPanelModel &items = accountView()->libraryPanel()->model();
        const QModelIndex entry = items.index(items.rowOf(LibraryPanelItemKind::AskEntry));
        rows->scrollTo(entry);
        clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(entry).center());
        AskQuendelView *view = nullptr;
        waitUntil([&] {
            view = mainWindow()->findChild<AskQuendelView *>();
            return view && view->isVisible() && view->inputAvailable();
        });
        return view;
    }
};

TEST_F(AskJourney, ScreenshotOfAnAnswerThatCannotBeReadShownInTheChatWithTheConversationKept)
{
    expectAnswerUnreadable("event: delta data: ");
    processEventsFor(std::chrono::milliseconds(300));
    const QString path = screenshotFolder() + QStringLiteral("/ask-answer-unreadable.png");
    EXPECT_TRUE(mainWindow()->grab().save(path)) << path.toStdString();
}

TEST_F(AskJourney, ValidEventsWithoutEndStopAtTheStreamsCapWithTheConversationKept)
{
    expectAnswerUnreadable("event: delta\ndata: {\"text\":\"w \"}\n\n");
}

} // namespace
} // namespace quendel::test
