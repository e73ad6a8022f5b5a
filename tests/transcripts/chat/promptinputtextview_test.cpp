#include "transcripts/chat/promptinputtextview.h"

#include "testsupport.h"
#include "ui/design/theme.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quendel {
namespace {

using Configuration = PromptInputTextView::Configuration;
using test::processEventsFor;
using test::waitUntil;

/// An input as a composer hosts it, on a real X server: 14 px font, inset, min and max heights.
class PromptInputTextViewTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb"; }

    PromptInputTextView &make(Configuration configuration = Configuration::Transcript)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        input = new PromptInputTextView(configuration, window.get());
        input->setFont(Theme::uiFont(14));
        input->setVerticalTextInset(3);
        input->setHeightLimits(24, 5 * lineHeight() + 6 + PromptInputTextView::roomBelowLastLine);
        input->setPlaceholder(QStringLiteral("Ask your transcript anything"));
        layout->addWidget(input);
        layout->addStretch();
        window->resize(360, 400);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        input->setFocus();
        processEventsFor(std::chrono::milliseconds(20));
        return *input;
    }

    /// One line with its insets and the room below it, at least the minimum.
    int oneLine() const { return std::max(24, lines(1)); }
    int lines(int count) const { return count * lineHeight() + 6 + PromptInputTextView::roomBelowLastLine; }
    int lineHeight() const { return int(std::ceil(QFontMetricsF(Theme::uiFont(14)).lineSpacing())); }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(input, key, modifiers); }

    std::unique_ptr<QWidget> window;
    PromptInputTextView *input = nullptr;
};

TEST_F(PromptInputTextViewTest, GrowsWithItsTextBetweenItsLimits)
{
    make();
    EXPECT_EQ(input->calculatedHeight(), oneLine()) << "empty: the minimum";
    EXPECT_EQ(input->height(), input->calculatedHeight()) << "the host sizes the input with it";

    input->setText(QStringLiteral("one\ntwo\nthree"));
    ASSERT_TRUE(waitUntil([&] { return input->calculatedHeight() == lines(3); }));
    ASSERT_TRUE(waitUntil([&] { return input->height() == lines(3); }));
    EXPECT_GE(input->cursorRect(QTextCursor(input->document()->firstBlock())).top(), 0) << "every line shows";
    EXPECT_EQ(input->verticalScrollBar()->maximum(), 0);

    input->setText(QString(40, QLatin1Char('\n')) + QStringLiteral("last"));
    ASSERT_TRUE(waitUntil([&] { return input->calculatedHeight() == input->maxHeight(); }));
    ASSERT_TRUE(waitUntil([&] { return input->height() == input->maxHeight(); }));
    EXPECT_GT(input->verticalScrollBar()->maximum(), 0) << "beyond the maximum the text scrolls";
}

TEST_F(PromptInputTextViewTest, WritesTheHeightOncePerTurnAndOnlyWhenItChanged)
{
    make();
    QSignalSpy writes(input, &PromptInputTextView::calculatedHeightChanged);
    const int measured = input->measurementCount();
    input->setText(input->text());
    window->resize(360, 420); // taller only: the input's width stays
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_EQ(input->measurementCount(), measured);
    EXPECT_EQ(writes.count(), 0);

    // Several edits in one turn: one write, of the last height.
    for (int line = 0; line < 3; ++line)
        input->textCursor().insertText(QStringLiteral("line\n"));
    EXPECT_EQ(writes.count(), 0) << "never inside the pass that measured";
    processEventsFor(std::chrono::milliseconds(20));
    ASSERT_EQ(writes.count(), 1);
    EXPECT_EQ(writes.first().first().toInt(), lines(4));

    // A wider input re-measures; the same text in fewer lines shrinks back.
    input->setText(QString(60, QLatin1Char('w')));
    ASSERT_TRUE(waitUntil([&] { return input->calculatedHeight() > oneLine(); }));
    window->resize(1400, 420);
    ASSERT_TRUE(waitUntil([&] { return input->calculatedHeight() == oneLine(); }));
}

TEST_F(PromptInputTextViewTest, ReturnSubmitsUnlessALineBreakIsAskedFor)
{
    struct Case {
        Configuration configuration;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool submits;
    };
    const Case cases[] = {
        {Configuration::Transcript, Qt::Key_Return, Qt::NoModifier, true},
        {Configuration::Transcript, Qt::Key_Enter, Qt::KeypadModifier, true},
        {Configuration::Transcript, Qt::Key_Return, Qt::ShiftModifier, false},
        {Configuration::Transcript, Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, false},
        {Configuration::Transcript, Qt::Key_Return, Qt::AltModifier, true},
        {Configuration::Transcript, Qt::Key_Return, Qt::ControlModifier, true},
        {Configuration::Ask, Qt::Key_Return, Qt::NoModifier, true},
        {Configuration::Ask, Qt::Key_Return, Qt::AltModifier, false},
        {Configuration::Ask, Qt::Key_Return, Qt::ShiftModifier, false},
    };
    for (const Case &test : cases) {
        make(test.configuration);
        QSignalSpy submits(input, &PromptInputTextView::submitted);
        press(test.key, test.modifiers);
        const QString where = QStringLiteral("%1 %2 %3").arg(int(test.configuration)).arg(test.key).arg(int(test.modifiers));
        EXPECT_EQ(submits.count(), test.submits ? 1 : 0) << where.toStdString() << " (also when empty)";
        EXPECT_EQ(input->text(), test.submits ? QString() : QStringLiteral("\n")) << where.toStdString();
    }
}

TEST_F(PromptInputTextViewTest, ReturnDuringACompositionCommitsIt)
{
    make();
    QSignalSpy submits(input, &PromptInputTextView::submitted);
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(input, &composing);
    EXPECT_TRUE(input->isComposing());
    press(Qt::Key_Return);
    EXPECT_EQ(submits.count(), 0);
    EXPECT_FALSE(input->isComposing());
    EXPECT_EQ(input->text(), QStringLiteral("ni"));
    press(Qt::Key_Return);
    EXPECT_EQ(submits.count(), 1);
}

TEST_F(PromptInputTextViewTest, AHeldKeyRepeatsAsTheSystemRepeatsIt)
{
    make();
    QTest::simulateEvent(input, true, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false);
    for (int repeat = 0; repeat < 3; ++repeat)
        QTest::simulateEvent(input, true, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), true);
    processEventsFor(std::chrono::milliseconds(500));
    QTest::simulateEvent(input, false, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), false);
    EXPECT_EQ(input->text(), QStringLiteral("aaaa"));
}

TEST_F(PromptInputTextViewTest, ReadOnlyInputsStillReportReturn)
{
    make();
    input->setText(QStringLiteral("kept"));
    input->setEditable(false);
    QSignalSpy submits(input, &PromptInputTextView::submitted);
    QTest::keyClicks(input, QStringLiteral("xyz"));
    press(Qt::Key_Return, Qt::ShiftModifier);
    press(Qt::Key_Return);
    EXPECT_EQ(input->text(), QStringLiteral("kept"));
    EXPECT_EQ(submits.count(), 1) << "the host decides what a read-only submit does";
}

} // namespace
} // namespace quendel
