#include "core/clock.h"
#include "markdown/asktextpresenter.h"
#include "markdown/askstreamingtext.h"
#include "markdown/asktextrevealbuffer.h"
#include "markdown/transcriptmarkdownview.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace std::chrono_literals;

namespace {

AskTextRevealBuffer pacedBuffer(const QString &text)
{
    AskTextRevealBuffer buffer;
    buffer.setTarget(text, true);
    return buffer;
}

} // namespace

TEST(AskTextRevealBuffer, PacesByTheBacklogWithAFloorAndACap)
{
    // The first character of a new text shows at once; then 100 are left.
    AskTextRevealBuffer fresh = pacedBuffer(QString(101, u'a'));
    ASSERT_EQ(fresh.visibleCount(), 1); // 100 left
    fresh.advance(0.016);
    EXPECT_EQ(fresh.visibleCount(), 6);
    EXPECT_NEAR(fresh.credit(), 0.3333, 1e-3);

    // Three left: the floor of 60 a second shows them on the second, third and fourth ticks.
    AskTextRevealBuffer three = pacedBuffer(QStringLiteral("abcd"));
    QList<qint64> counts;
    for (int tick = 0; tick < 5; ++tick) {
        three.advance(0.016);
        counts.append(three.visibleCount());
    }
    EXPECT_EQ(counts, (QList<qint64>{1, 2, 3, 4, 4}));

    // A tick after a stall earns at most 1/30 s: 1000 left at 3333/s gives 111.
    AskTextRevealBuffer stalled = pacedBuffer(QString(1001, u'z'));
    stalled.advance(5.0);
    EXPECT_EQ(stalled.visibleCount(), 1 + 111);
    stalled.advance(-1);
    EXPECT_EQ(stalled.visibleCount(), 1 + 111);
}

TEST(AskTextRevealBuffer, NewTextsKeepOrCutTheShownPrefix)
{
    AskTextRevealBuffer buffer = pacedBuffer(QString(41, u'a'));
    buffer.advance(0.016); // 40 left → 2.13 earned
    ASSERT_EQ(buffer.visibleCount(), 3);
    const double credit = buffer.credit();
    buffer.setTarget(QString(41, u'a') + QStringLiteral("more"), true); // grows: prefix and credit stay
    EXPECT_EQ(buffer.visibleCount(), 3);
    EXPECT_EQ(buffer.credit(), credit);
    buffer.setTarget(QStringLiteral("ab"), true); // revised inside the shown part
    EXPECT_EQ(buffer.visibleCount(), 1);
    EXPECT_EQ(buffer.credit(), 0);
    buffer.setTarget(QString(), true);
    EXPECT_EQ(buffer.visibleCount(), 0);
    buffer.setTarget(QStringLiteral("whole"), false);
    EXPECT_TRUE(buffer.isComplete());
}

TEST(AskTextRevealBuffer, GraphemeClustersCountAsOneCharacter)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    const QString decomposed = QStringLiteral("e\u0301");
    EXPECT_EQ(AskTextRevealBuffer::characters(family + decomposed + u'x').size(), 3);
    // A precomposed é equals e + combining acute: the shown prefix survives the change of form.
    AskTextRevealBuffer buffer = pacedBuffer(decomposed + QStringLiteral("tat"));
    buffer.advance(0.016);
    buffer.advance(0.016);
    const qint64 shown = buffer.visibleCount();
    ASSERT_GE(shown, 2);
    buffer.setTarget(QStringLiteral("\u00e9tat!"), true);
    EXPECT_EQ(buffer.visibleCount(), shown);
    EXPECT_TRUE(buffer.visibleText().startsWith(QStringLiteral("\u00e9")));
}

TEST(AskTextRevealBuffer, PiecesCutInsideCharactersKeepEveryCharacterInOrder)
{
    // Emoji sequences, flags, combining marks and surrogate pairs, cut at every length from 1 to 7 units.
    const QString text = QStringLiteral("Tëst 👨‍👩‍👧‍👦 and e\u0301 🇫🇷🇩🇪 a\u0308\u0301 𝄞 ok ").repeated(6);
    for (qsizetype piece = 1; piece <= 7; ++piece) {
        AskTextRevealBuffer buffer;
        for (qsizetype length = piece; length < text.size() + piece; length += piece) {
            const QString received = text.left(length);
            buffer.setTarget(received, true);
            // Split piece by piece as the whole would be.
            ASSERT_EQ(buffer.count(), AskTextRevealBuffer::characters(received).size()) << piece << " " << length;
            buffer.advance(0.016);
            ASSERT_TRUE(text.startsWith(buffer.visibleText())) << piece << " " << length;
        }
        while (!buffer.isComplete())
            buffer.advance(0.016);
        EXPECT_EQ(buffer.visibleText(), text) << piece;
        EXPECT_EQ(buffer.count(), AskTextRevealBuffer::characters(text).size()) << piece;
    }
    // Characters show one at a time, each whole, in the order written.
    AskTextRevealBuffer buffer = pacedBuffer(text.left(40));
    const QStringList characters = AskTextRevealBuffer::characters(text.left(40));
    for (qint64 shown = 1; shown <= buffer.count(); ++shown) {
        while (buffer.visibleCount() < shown)
            buffer.advance(0.001);
        EXPECT_EQ(buffer.visibleText(), characters.mid(0, buffer.visibleCount()).join(QString()));
    }
}

TEST(AskTextPresenter, StreamsAtAPaceAndJumpsWhenImmediate)
{
    ManualClock clock;
    AskTextPresenter presenter;
    presenter.setClock(&clock);
    // Shown for an answer already streaming: what has arrived shows at once.
    presenter.showAll(QStringLiteral("Hello"), true);
    EXPECT_EQ(presenter.visible(), QStringLiteral("Hello"));
    presenter.update(QStringLiteral("Hello, world and more"), true, false);
    EXPECT_EQ(presenter.visible(), QStringLiteral("Hello"));
    EXPECT_TRUE(presenter.isRevealing());
    for (int tick = 0; tick < 2; ++tick) { // 16 left at 60 a second: one by the second tick
        clock.advance(16ms);
        presenter.step();
    }
    EXPECT_GT(presenter.visible().size(), 5);
    EXPECT_LT(presenter.visible().size(), 21);

    // The stream ends: the reveal runs on to the end rather than jumping.
    presenter.update(QStringLiteral("Hello, world and more."), false, false);
    EXPECT_TRUE(presenter.isRevealing());
    for (int tick = 0; tick < 100 && presenter.isRevealing(); ++tick) {
        clock.advance(16ms);
        presenter.step();
    }
    EXPECT_EQ(presenter.visible(), QStringLiteral("Hello, world and more."));
    EXPECT_FALSE(presenter.isRevealing());

    // Reduce motion or a stopped run: everything at once, the loop stopped.
    presenter.update(QStringLiteral("Hello, world and more. Then a revision arrives."), true, false);
    EXPECT_TRUE(presenter.isRevealing());
    presenter.update(QStringLiteral("Hello, world and more. Then a revision arrives."), true, true);
    EXPECT_EQ(presenter.visible(), presenter.target());
    EXPECT_FALSE(presenter.isRevealing());
}

TEST(AskTextPresenter, RealTimerRevealsToTheEndAndStopHalts)
{
    AskTextPresenter presenter;
    presenter.update(QString(60, u'a'), true, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presenter.visible().size() == 60; }, 5000));
    EXPECT_FALSE(presenter.isRevealing());
    presenter.update(QString(600, u'a'), true, false);
    presenter.stop();
    const qsizetype shown = presenter.visible().size();
    QTest::qWait(100);
    EXPECT_EQ(presenter.visible().size(), shown);
}

TEST(AskStreamingText, ShowsWhatArrivedAndReadsTheWholeAnswer)
{
    ManualClock clock;
    AskStreamingText view(QList<int>{1});
    view.presenter().setClock(&clock);
    view.setReduceMotion(false);
    view.setAnswer(QStringLiteral("**Answer** so far [1]"), true, false);
    view.resize(400, 300);
    view.show();
    EXPECT_EQ(view.presenter().visible(), QStringLiteral("**Answer** so far [1]"));
    view.setAnswer(QStringLiteral("**Answer** so far [1] and then a much longer continuation"), true, false);
    EXPECT_EQ(view.presenter().visible(), QStringLiteral("**Answer** so far [1]"));
    EXPECT_TRUE(view.presenter().isRevealing());
    // Assistive technology hears the whole answer, without Markdown syntax.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Answer so far [1] and then a much longer continuation"));
    EXPECT_EQ(accessible->childCount(), 0); // the partly shown content is not read on its own

    // Each tick shows the revealed prefix in the same content widget.
    auto *content = qobject_cast<TranscriptMarkdownView *>(view.content());
    ASSERT_NE(content, nullptr);
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(16ms);
        view.presenter().step();
        EXPECT_EQ(view.content(), content);
        EXPECT_EQ(content->blocks(), markdown::parseBlocks(view.presenter().visible()));
    }
    EXPECT_GT(content->plainText().size(), QStringLiteral("Answer so far [1]").size());

    view.setAnswer(QStringLiteral("**Answer** revised"), true, false);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Answer revised"));
    // Inline HTML is read as written, and so is all that follows it.
    view.setAnswer(QStringLiteral("Use <b>this</b> one [1], then <i>that</i> **one**."), true, false);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Use <b>this</b> one [1], then <i>that</i> one."));
    view.hide();
    EXPECT_FALSE(view.presenter().isRevealing());
}
