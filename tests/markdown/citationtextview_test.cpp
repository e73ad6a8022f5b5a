#include "core/clock.h"
#include "markdown/citationmarkers.h"
#include "markdown/citationtextview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace std::chrono_literals;

namespace {

// A shown view at a fixed width in a pinned face, so glyph positions do not depend on the desktop.
struct ViewFixture {
    AskCitationTextView view;
    QStringList opened;

    explicit ViewFixture(const QString &markdown, QList<int> numbers = {1, 2, 12}, qreal fontSize = 15)
    {
        view.setFont(QFont(QStringLiteral("DejaVu Sans")));
        view.setOpenLink([this](const QString &link) { opened.append(link); });
        view.resize(420, 200);
        view.render(linkCitationMarkers(markdown, numbers), Qt::AlignLeft, fontSize, QFont::Normal);
        view.show();
    }

    void send(QEvent::Type type, QPointF point, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, view.mapToGlobal(point), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    }
    void click(QPointF point)
    {
        send(QEvent::MouseButtonPress, point, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, point);
    }
    // A point on the first glyph that links to `link`, found by walking the first line.
    QPointF pointOnLink(const QString &link) const
    {
        for (qreal x = 0; x < view.width(); x += 1) {
            const QPointF point(x, 8);
            if (view.textLayout().linkAt(point) == link && view.textLayout().pillAt(point) < 0)
                return point;
        }
        return {-1, -1};
    }
};

} // namespace

TEST(AskCitationTextView, CapsulesAreFourteenHighAndWiderForTwoDigits)
{
    for (const qreal size : {15.0, 30.0}) {
        ViewFixture fixture(QStringLiteral("A [1] and [12]"), {1, 12}, size);
        const RichTextLayout &layout = fixture.view.textLayout();
        ASSERT_EQ(layout.content().pills.size(), 2);
        EXPECT_EQ(layout.pillRect(0).height(), 14) << size;
        EXPECT_GT(layout.pillRect(1).width(), layout.pillRect(0).width()) << size;
        EXPECT_FALSE(fixture.view.plainText().contains(u'['));
    }
}

TEST(AskCitationTextView, ClicksOnPillsAndLinksReachTheOneCallback)
{
    ViewFixture fixture(QStringLiteral("See [2] at [site](https://a.test) or [x](file:///etc/passwd)."));
    fixture.click(fixture.view.textLayout().pillRect(0).center());
    const QPointF site = fixture.pointOnLink(QStringLiteral("https://a.test"));
    ASSERT_GE(site.x(), 0);
    fixture.click(site);
    fixture.click(QPointF(2, 8)); // plain text
    EXPECT_EQ(fixture.opened, (QStringList{QStringLiteral("quendel-citation://2"), QStringLiteral("https://a.test")}));
}

TEST(AskCitationTextView, CursorIsAHandOverPillsAndLinksAndAnIBeamElsewhere)
{
    ViewFixture fixture(QStringLiteral("See [2] at [site](https://a.test)"));
    const QPointF pill = fixture.view.textLayout().pillRect(0).center();
    const QPointF link = fixture.pointOnLink(QStringLiteral("https://a.test"));
    for (const auto &[point, shape] : QList<std::pair<QPointF, Qt::CursorShape>>{
             {pill, Qt::PointingHandCursor}, {QPointF(2, 8), Qt::IBeamCursor}, {link, Qt::PointingHandCursor},
             {QPointF(400, 150), Qt::IBeamCursor}}) {
        fixture.send(QEvent::MouseMove, point);
        EXPECT_EQ(fixture.view.cursor().shape(), shape) << point.x() << "," << point.y();
    }
}

TEST(AskCitationTextView, HoverCrossFadesOnTheDrivenClock)
{
    ManualClock clock;
    ViewFixture fixture(QStringLiteral("[1] then [2]"));
    fixture.view.setClock(&clock);
    fixture.send(QEvent::MouseMove, fixture.view.textLayout().pillRect(0).center());
    EXPECT_EQ(fixture.view.hoveredPill(), 0);
    EXPECT_EQ(fixture.view.pillHighlight(0), 0);
    clock.advance(180ms);
    EXPECT_EQ(fixture.view.pillHighlight(0), 1);

    fixture.send(QEvent::MouseMove, fixture.view.textLayout().pillRect(1).center());
    EXPECT_TRUE(fixture.view.isAnimating());
    clock.advance(90ms);
    EXPECT_NEAR(fixture.view.pillHighlight(1), 0.5, 1e-6); // smoothstep at the half
    EXPECT_NEAR(fixture.view.pillHighlight(0), 0.5, 1e-6);
    clock.advance(90ms);
    EXPECT_EQ(fixture.view.pillHighlight(1), 1);
    EXPECT_EQ(fixture.view.pillHighlight(0), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fixture.view.isAnimating(); }, 2000));
}

TEST(AskCitationTextView, ReduceMotionSwitchesAtOnceAndHidingStopsTheTimer)
{
    ManualClock clock;
    ViewFixture fixture(QStringLiteral("[1] then [2]"));
    fixture.view.setClock(&clock);
    fixture.view.setReduceMotion(true);
    fixture.view.setHoveredPill(1);
    EXPECT_FALSE(fixture.view.isAnimating());
    EXPECT_EQ(fixture.view.pillHighlight(1), 1);

    fixture.view.setReduceMotion(false);
    fixture.view.setHoveredPill(0);
    EXPECT_TRUE(fixture.view.isAnimating());
    fixture.view.hide();
    EXPECT_FALSE(fixture.view.isAnimating());
    EXPECT_EQ(fixture.view.hoveredPill(), -1);
}

TEST(AskCitationTextView, RenderingAgainKeepsSelectionAndHoverOnlyWhenNothingChanged)
{
    ManualClock clock;
    ViewFixture fixture(QStringLiteral("Alpha [1] beta gamma"));
    fixture.view.setClock(&clock);
    const AttributedText text = linkCitationMarkers(QStringLiteral("Alpha [1] beta gamma"), {1});
    fixture.view.setSelection(0, 5);
    fixture.view.setHoveredPill(0);
    fixture.view.render(text, Qt::AlignLeft, 15, QFont::Normal);
    EXPECT_EQ(fixture.view.selection(), std::make_pair(0, 5));
    EXPECT_EQ(fixture.view.hoveredPill(), 0);

    // A new text: a selection that still fits comes back, the hover does not.
    fixture.view.render(linkCitationMarkers(QStringLiteral("Alphabet soup [1]"), {1}), Qt::AlignLeft, 15, QFont::Normal);
    EXPECT_EQ(fixture.view.selection(), std::make_pair(0, 5));
    EXPECT_EQ(fixture.view.hoveredPill(), -1);
    // The same text at another size is a new render too; a selection that no longer fits is dropped.
    fixture.view.setSelection(2, 17);
    fixture.view.render(linkCitationMarkers(QStringLiteral("Short"), {1}), Qt::AlignLeft, 15, QFont::Normal);
    EXPECT_EQ(fixture.view.selection(), std::make_pair(0, 0));
}

TEST(AskCitationTextView, MeasuresAtTheProposedWidth)
{
    AskCitationTextView view;
    view.render(AttributedText(QStringLiteral("word ").repeated(60)), Qt::AlignLeft, 15, QFont::Normal);
    EXPECT_EQ(view.measuredSize(std::nullopt).width(), 720);
    EXPECT_EQ(view.measuredSize(0).width(), 1);
    EXPECT_GT(view.measuredSize(200).height(), view.measuredSize(720).height());
    EXPECT_EQ(view.heightForWidth(200), int(view.measuredSize(200).height()));
}

TEST(AskCitationTextView, CopiedTextReadsPillsAsTheirMarkers)
{
    ViewFixture fixture(QStringLiteral("Alpha [12] beta\nnext line"));
    const CitationPill pill = fixture.view.textLayout().content().pills.at(0);
    const int length = int(fixture.view.plainText().size());
    const int pillStart = int(pill.start) - 1; // the thin space before the capsule
    struct Case {
        int start, end;
        QString copied;
    } cases[] = {
        {0, length, QStringLiteral("Alpha [12] beta\nnext line")},
        {0, pillStart, QStringLiteral("Alpha ")},
        {int(pill.start) + 2, length, QStringLiteral("[12] beta\nnext line")}, // from inside the capsule
        {int(pill.start), int(pill.start) + 1, QStringLiteral("[12]")},
    };
    for (const Case &c : cases) {
        fixture.view.setSelection(c.start, c.end);
        EXPECT_EQ(fixture.view.selectedText(), c.copied) << c.start << ".." << c.end;
    }
}
