// The transcript tab strip: which tab counts as selected, scrolling only a clipped tab into view
// by the least distance, steady widths, and which clicks reach the owner.

#include "ui/design/plaintext.h"
#include "ui/navigation/transcripttabitem.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "ui/uitestsupport.h"

#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace quendel {
namespace {

using Tabs = WorkspaceTranscriptTabs;

// Feeds whole State values into the tab strip and reads back the selected tab, the scroll offset,
// the tab widths and the signals meant for the owner. Selection goes in through setState(), clicks
// come out as signals. Tests that measure or click show the strip at a fixed width first and
// process events, so that new tabs are laid out before they are used. This helper makes a
// generated tab whose title derives from its id: a becomes "Result a".
Tabs::GeneratedTab generated(const char *name, bool selected = false, bool enabled = true)
{
    const QString id = QString::fromLatin1(name);
    return {id, QStringLiteral("Result ") + id, QStringLiteral("sparkles"), selected, enabled};
}

class TranscriptTabsTest : public test::ThemeTest {
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        // The scroll test reads the offset right after setState(), without waiting for any
        // movement to end.
        appearance().setReduceMotion(true);
    }

    void show(int width)
    {
        tabs.resize(width, Tabs::height);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }
    int scroll() const { return tabs.scrollArea()->horizontalScrollBar()->value(); }
    /// The tab's edges as seen in the strip.
    std::pair<int, int> edges(const QString &id) const
    {
        // Item positions belong to the scrolled content, so the offset is subtracted: an item at
        // 500, 90 wide, with the strip scrolled by 300, has edges 200 and 290. The id must name an
        // existing tab, as the pointer is not checked.
        const TranscriptTabItem *item = tabs.item(id);
        return {item->x() - scroll(), item->x() - scroll() + item->width()};
    }

    Tabs tabs;
};

TEST_F(TranscriptTabsTest, SelectedTabFollowsThePrecedence)
{
    struct Case {
        const char *name;
        bool transcript;
        bool summary;
        QList<Tabs::GeneratedTab> generatedTabs;
        QString expected;
    };
    // In the first case everything is selected at once: b beats c because it comes earlier, and
    // beats summary and transcript because generated tabs go first.
    const Case cases[] = {
        {"first selected generated tab wins", true, true, {generated("a"), generated("b", true), generated("c", true)}, QStringLiteral("b")},
        {"summary without a selected generated tab", true, true, {generated("a")}, QStringLiteral("summary")},
        {"nothing selected falls back to the transcript", false, false, {}, QStringLiteral("transcript")},
    };
    for (const Case &c : cases) {
        tabs.setState({c.transcript, c.summary, true, c.generatedTabs});
        EXPECT_EQ(tabs.selectedTabID(), c.expected) << c.name;
    }
}

TEST_F(TranscriptTabsTest, OnlyAClippedTabScrollsAndByTheLeastDistance)
{
    // Narrow enough that transcript, summary and eight generated tabs cannot all fit, so there is
    // something to scroll.
    show(420);
    Tabs::State state{true, false, true, {}};
    for (int i = 0; i < 8; ++i)
        state.generatedTabs.append(generated(QByteArray::number(i).constData()));
    tabs.setState(state);
    QCoreApplication::processEvents();
    ASSERT_EQ(scroll(), 0);

    state.isTranscriptSelected = false;
    state.isSummarySelected = true; // wholly visible
    tabs.setState(state);
    EXPECT_EQ(scroll(), 0);

    // The summary's flag stays set. A selected generated tab overrides it, so clearing this one
    // flag later is enough to return to the summary.
    state.generatedTabs[5].isSelected = true; // cut off on the right
    tabs.setState(state);
    const int visibleWidth = tabs.scrollArea()->viewport()->width();
    EXPECT_GT(scroll(), 0);
    // Aligning the right edge is the shortest move for a tab cut off on the right; centring it
    // would scroll further.
    EXPECT_EQ(edges(QStringLiteral("5")).second, visibleWidth) << "its right edge just reaches the strip's edge";

    state.generatedTabs[5].isSelected = false; // back to the summary, now cut off on the left
    tabs.setState(state);
    // Coming back from the other side, the shortest move is the one that aligns the left edge.
    EXPECT_EQ(edges(QStringLiteral("summary")).first, 0) << "its left edge just reaches the strip's edge";
}

TEST_F(TranscriptTabsTest, SelectionKeepsTheTabWidth)
{
    show(600);
    tabs.setState({true, false, true, {generated("a")}});
    QCoreApplication::processEvents();
    // Taken while the transcript is selected. If selecting a tab changed its width, its neighbours
    // would shift on every switch.
    const int unselected = tabs.item(QStringLiteral("summary"))->width();
    tabs.setState({false, true, true, {generated("a")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs.item(QStringLiteral("summary"))->width(), unselected);
}

TEST_F(TranscriptTabsTest, ClicksReachTheOwnerOnlyFromEnabledTabsButCloseAlwaysWorks)
{
    show(600);
    QSignalSpy summary(&tabs, &Tabs::selectSummary);
    QSignalSpy selects(&tabs, &Tabs::selectGeneratedTab);
    QSignalSpy closes(&tabs, &Tabs::closeGeneratedTab);
    QSignalSpy transcript(&tabs, &Tabs::selectTranscript);
    // The third value disables the summary and the tab's last value disables x, so neither may
    // report a click.
    tabs.setState({true, false, false, {{QStringLiteral("x"), QStringLiteral("Action items"), QStringLiteral("checklist"), false, false}}});
    QCoreApplication::processEvents();

    QTest::mouseClick(tabs.item(QStringLiteral("summary"))->tabButton(), Qt::LeftButton);
    QTest::mouseClick(tabs.item(QStringLiteral("x"))->tabButton(), Qt::LeftButton);
    EXPECT_EQ(summary.count(), 0);
    EXPECT_EQ(selects.count(), 0);
    // The close button belongs to the disabled tab x, yet it must still work.
    QAbstractButton *close = tabs.item(QStringLiteral("x"))->closeButton();
    EXPECT_EQ(close->toolTip(), plainRichText(QStringLiteral("Close: Action items")));
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_EQ(closes.count(), 1);
    // The first argument of the first emission: the owner learns from the id which tab to close.
    EXPECT_EQ(closes.first().first().toString(), QStringLiteral("x"));
    // The transcript is a fixed tab and has no close button at all.
    EXPECT_EQ(tabs.item(QStringLiteral("transcript"))->closeButton(), nullptr);

    // A selected tab clicked again asks again.
    QTest::mouseClick(tabs.item(QStringLiteral("transcript"))->tabButton(), Qt::LeftButton);
    QTest::mouseClick(tabs.item(QStringLiteral("transcript"))->tabButton(), Qt::LeftButton);
    EXPECT_EQ(transcript.count(), 2);
}

TEST_F(TranscriptTabsTest, EveryTabIsNamedForAssistiveTechnologyByItsTitle)
{
    show(600);
    tabs.setState({true, false, false, {{QStringLiteral("x"), QStringLiteral("Action items"), QStringLiteral("checklist"), false, true}}});
    QCoreApplication::processEvents();
    const std::pair<const char *, QString> named[] = {
        {"transcript", QStringLiteral("Transcript")}, {"summary", QStringLiteral("Summary")}, {"x", QStringLiteral("Action items")}};
    for (const auto &[id, title] : named) {
        TranscriptTabItem *item = tabs.item(QString::fromLatin1(id));
        ASSERT_NE(item, nullptr) << id;
        // Both the item and the button inside it must carry the title, since a screen reader can
        // come across either of them.
        for (QWidget *part : {static_cast<QWidget *>(item), static_cast<QWidget *>(item->tabButton())})
            EXPECT_EQ(QAccessible::queryAccessibleInterface(part)->text(QAccessible::Name), title) << id;
    }
}

} // namespace
} // namespace quendel
