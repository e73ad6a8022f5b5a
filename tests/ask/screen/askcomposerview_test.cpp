// The Ask composer's send and stop button, its keyboard submit, its placeholder through a live
// scheme switch, and the navigation bar's Ctrl+N.

#include "ask/screen/askcomposerview.h"
#include "ask/screen/asknavigationbar.h"
#include "testsupport.h"
#include "transcripts/chat/promptinputtextview.h"
#include "ui/uitestsupport.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace quendel {
namespace {

class AskComposerViewTest : public test::ThemeTest {};

TEST_F(AskComposerViewTest, TheButtonStopsWhileBusyAndSendsOnlyAVisibleQuestionWhileAvailable)
{
    struct Case {
        const char *name;
        bool busy;
        bool available;
        const char *draft;
        bool enabled;
        bool sends;
        bool cancels;
    };
    const Case cases[] = {
        {"busy with text", true, true, "Next?", true, false, true},
        {"busy without text", true, true, "", true, false, true},
        {"blank draft", false, true, "  \n ", false, false, false},
        {"unavailable", false, false, "Next?", false, false, false},
        {"ready", false, true, "Next?", true, true, false},
    };
    for (const Case &c : cases) {
        AskComposerView composer;
        composer.setBusy(c.busy);
        composer.setAvailable(c.available);
        composer.setDraft(QString::fromUtf8(c.draft));
        QSignalSpy send(&composer, &AskComposerView::sendRequested);
        QSignalSpy cancel(&composer, &AskComposerView::cancelRequested);
        EXPECT_EQ(composer.sendButton()->isEnabled(), c.enabled) << c.name;
        EXPECT_EQ(composer.sendButton()->accessibleName(),
                  c.busy ? QStringLiteral("Stop response") : QStringLiteral("Send question"))
            << c.name;
        composer.sendButton()->click();
        EXPECT_EQ(send.size(), c.sends ? 1 : 0) << c.name;
        EXPECT_EQ(cancel.size(), c.cancels ? 1 : 0) << c.name;
        EXPECT_TRUE(composer.scopeButton()->isEnabled()) << c.name;
    }
}

TEST_F(AskComposerViewTest, ReturnSubmitsOnlyWhenAQuestionMayGoAndNeverChangesTheDraft)
{
    AskComposerView composer;
    QSignalSpy send(&composer, &AskComposerView::sendRequested);
    composer.setDraft(QStringLiteral("  hi "));
    composer.setBusy(true);
    QTest::keyClick(composer.input(), Qt::Key_Return);
    composer.setBusy(false);
    composer.setAvailable(false);
    QTest::keyClick(composer.input(), Qt::Key_Return);
    EXPECT_EQ(send.size(), 0);
    composer.setAvailable(true);
    QTest::keyClick(composer.input(), Qt::Key_Return);
    EXPECT_EQ(send.size(), 1);
    EXPECT_EQ(composer.draft(), QStringLiteral("  hi "));
    EXPECT_GT(composerMaxEditorHeight(), 5 * composerFontPixelSize());
}

TEST_F(AskComposerViewTest, ThePlaceholderIsDrawnInTheSchemeSwitchedTo)
{
    // The empty input as a composer made in each scheme draws it.
    const auto freshInput = [](ColorScheme scheme) {
        appearance().setColorScheme(scheme);
        AskComposerView composer;
        composer.resize(600, 140);
        composer.show();
        test::processEventsFor(std::chrono::milliseconds(20));
        return composer.input()->grab().toImage();
    };
    const QImage light = freshInput(ColorScheme::Light);
    const QImage dark = freshInput(ColorScheme::Dark);
    ASSERT_NE(light, dark);

    // One composer living through dark → light → dark.
    AskComposerView composer;
    composer.resize(600, 140);
    composer.show();
    test::processEventsFor(std::chrono::milliseconds(20));
    ASSERT_EQ(composer.input()->grab().toImage(), dark);
    appearance().setColorScheme(ColorScheme::Light);
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(composer.input()->grab().toImage(), light) << "the placeholder keeps the dark scheme's colour";
    appearance().setColorScheme(ColorScheme::Dark);
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(composer.input()->grab().toImage(), dark);
}

TEST_F(AskComposerViewTest, TheInputShowsEveryLineUpToSixAndScrollsBeyondWithAScrollBar)
{
    AskComposerView composer;
    composer.resize(600, 400);
    composer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&composer));
    PromptInputTextView *input = composer.input();
    input->setFocus();
    // Typed as the user does, Shift+Return between lines; the view keeps the caret's line in sight.
    for (int lines = 1; lines <= 8; ++lines) {
        if (lines > 1)
            QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input, QStringLiteral("line ") + QString::number(lines));
        test::processEventsFor(std::chrono::milliseconds(20));
        const QTextBlock first = input->document()->firstBlock();
        const QTextBlock last = input->document()->lastBlock();
        const QRect lastLine = input->cursorRect(QTextCursor(last));
        const std::string name = std::to_string(lines) + " lines";
        EXPECT_TRUE(lastLine.bottom() < input->viewport()->height()) << name << ": the caret's line is cut";
        if (lines <= 6) {
            EXPECT_GE(input->cursorRect(QTextCursor(first)).top(), 0) << name << ": the first line is scrolled away";
            EXPECT_FALSE(input->verticalScrollBar()->isVisible()) << name;
        } else {
            EXPECT_LT(input->cursorRect(QTextCursor(first)).top(), 0) << name;
            EXPECT_TRUE(input->verticalScrollBar()->isVisible()) << name << ": text beyond six lines scrolls with a bar";
            EXPECT_EQ(input->height(), composerMaxEditorHeight()) << name;
        }
    }
}

TEST_F(AskComposerViewTest, DeletingTheComposerWhileItsInputHasTheFocusIsSafe)
{
    // The focus leaves the input while the composer's QWidget part is destroyed; the composer's own
    // handling must be gone by then (a sanitized build reports a call on the destroyed composer).
    QWidget window;
    auto *composer = new AskComposerView(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    composer->input()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return composer->isFocused(); }));
    delete composer;
    EXPECT_EQ(window.focusWidget(), nullptr);
}

TEST_F(AskComposerViewTest, CtrlNStartsANewConversationWhileTheBarShows)
{
    QWidget window;
    auto *bar = new AskNavigationBar(&window);
    QSignalSpy started(bar, &AskNavigationBar::newConversationRequested);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(started.size(), 1);
    bar->hide();
    QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(started.size(), 1) << "a hidden bar takes no shortcut";
    EXPECT_EQ(bar->recordButton()->accessibleName(), QStringLiteral("Record a conversation"));
}

} // namespace
} // namespace quendel
