// The command palette: debounced search with the trimmed text, superseded and failed searches,
// accent-insensitive filtering, keyboard movement and what Return and a click open.

#include "core/error.h"
#include "ui/navigation/paletterow.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "testsupport.h"
#include "ui/uitestsupport.h"

#include <QLineEdit>
#include <QTest>

namespace quendel {
namespace {

using namespace std::chrono_literals;

// Drives the palette with an injected search coroutine and with callbacks that record what was
// opened. A query first has to pass the palette's 250 ms debounce and then the fake search's own
// 100 ms, both on the manual clock. advance() moves that clock and runs the event loop, so a test
// can stop between the two waits and look at the loading state, the rows and the highlight. The
// lists `searches`, `ran` and `selected` hold the effects, and `ranWhileOpen` tells whether the
// palette was still visible when something was opened.
class SearchFailed : public Error {
public:
    QString localizationKey() const override { return QStringLiteral("test.search_failed"); }
    QString defaultText() const override { return QStringLiteral("The search failed."); }
};

// Uses one id for both recordId and uuid; the tests find it again in `selected`. Without createdAt
// the transcript is undated.
TranscriptSummary transcript(const QString &id, const QString &headline, std::optional<double> createdAt = {})
{
    TranscriptSummary summary;
    summary.recordId = id;
    summary.uuid = id;
    summary.headline = headline;
    summary.createdAt = createdAt;
    return summary;
}

class CommandPaletteTest : public test::ThemeTest {
protected:
    void TearDown() override
    {
        // Cancelled waits resume from the event loop: let them end while the clock still exists.
        palette.reset();
        test::processEventsFor(10ms);
        ThemeTest::TearDown();
    }

    // May be called again within a test: it replaces the palette, while `searches`, `ran` and
    // `selected` keep their earlier entries.
    void open(QList<TranscriptSummary> recent, QStringList commandTitles)
    {
        QList<WorkspacePaletteCommand> commands;
        for (const QString &title : commandTitles)
            commands.append({title, title, QStringLiteral("gearshape"), [this, title] {
                                 ranWhileOpen = palette->isVisible();
                                 ran.append(title);
                             }});
        auto search = [this](QString query, CancellationToken token) -> QCoro::Task<QList<TranscriptSummary>> {
            // Recorded before the wait, so a search that is later superseded or cancelled still
            // appears here.
            searches.append(query);
            // Answers a moment later, as a real request would.
            co_await clock.sleep(100ms, token);
            if (failSearch)
                throw SearchFailed();
            // The headlines repeat the query, so a row shows which search it came from: "alph"
            // gives two rows titled "alph" with the ids "alph-1" and "alph-2".
            co_return QList<TranscriptSummary>{transcript(query + QStringLiteral("-1"), query),
                                               transcript(query + QStringLiteral("-2"), query)};
        };
        palette = std::make_unique<WorkspaceCommandPalette>(
            std::move(recent), std::move(commands), search,
            [this](const TranscriptSummary &chosen) {
                ranWhileOpen = palette->isVisible();
                selected.append(chosen.recordId);
            },
            nullptr, clock);
        palette->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette.get()));
    }

    // Both halves are needed: the clock ends the waits, and the event loop lets the coroutines
    // behind them carry on.
    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        test::processEventsFor(10ms);
    }

    // Sends the keys to the search field, so arrows, Return and Escape have to work while the user
    // is typing there.
    void key(Qt::Key key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(palette->searchField(), key);
    }

    // Lists the titles across both sections in the order of the rows, commands first and
    // transcripts after them.
    QStringList rowTitles() const
    {
        QStringList titles;
        for (const PaletteRow *row : palette->rows())
            titles.append(row->title());
        return titles;
    }

    // Declared ahead of the palette, so it is destroyed after the palette that waits on it.
    ManualClock clock;
    std::unique_ptr<WorkspaceCommandPalette> palette;
    QStringList searches;
    QStringList ran;
    QStringList selected;
    // Starts as true, so it turns false only when a callback really ran and found the palette
    // already hidden.
    bool ranWhileOpen = true;
    bool failSearch = false;
};

// Returns count + 1 entries: dated meetings "r0", "r1" and so on, then one with neither headline
// nor date. Callers that want only the meetings cut the list with mid(0, count).
QList<TranscriptSummary> recentTranscripts(int count)
{
    QList<TranscriptSummary> list;
    for (int i = 0; i < count; ++i)
        list.append(transcript(QStringLiteral("r%1").arg(i), QStringLiteral("Meeting %1").arg(i), 1'700'000'000.0));
    list.append(transcript(QStringLiteral("untitled"), QString()));
    return list;
}

TEST_F(CommandPaletteTest, EmptyAndBlankQueriesNeverSearch)
{
    open(recentTranscripts(10), {QStringLiteral("New recording"), QStringLiteral("Settings")});
    EXPECT_EQ(rowTitles().mid(0, 2), (QStringList{QStringLiteral("New recording"), QStringLiteral("Settings")}));
    // The 2 stands for the commands. Eleven transcripts go in, and at most recentLimit of them get
    // a row.
    EXPECT_EQ(palette->rows().size(), 2 + WorkspaceCommandPalette::recentLimit);
    EXPECT_TRUE(palette->shownTexts().contains(QStringLiteral("Recent")));
    // Row 2 is the first transcript after the two commands. Its 1'700'000'000, read as seconds
    // since the Unix epoch, is 14 November 2023, 22:13:20 UTC.
    EXPECT_EQ(palette->rows()[2]->detail(), QStringLiteral("Nov 14, 2023"));

    palette->setQuery(QStringLiteral("  "));
    // One second is well past the 250 ms debounce, so an empty `searches` means that no search was
    // due, not that it had yet to start.
    advance(1s);
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_FALSE(palette->isLoading());
    // Two spaces match no title and there are no results: the list says so.
    EXPECT_TRUE(palette->rows().isEmpty());
    EXPECT_TRUE(palette->shownTexts().contains(QStringLiteral("No results")));

    // One space occurs in "New recording" but not in "Settings". A filter on trimmed text would
    // see an empty query and keep both.
    palette->setQuery(QStringLiteral(" "));
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("New recording")}) << "the filter uses the untrimmed text";
}

TEST_F(CommandPaletteTest, UntitledAndUndatedTranscriptsShowTheUntitledTitleAndNoDate)
{
    open({transcript(QStringLiteral("u"), QString())}, {});
    ASSERT_EQ(palette->rows().size(), 1);
    EXPECT_EQ(palette->rows()[0]->title(), QStringLiteral("Untitled transcript"));
    EXPECT_TRUE(palette->rows()[0]->detail().isEmpty());
}

TEST_F(CommandPaletteTest, ThreeQuickKeystrokesMakeOneSearchWithTheTrimmedText)
{
    open({}, {});
    for (const char *typed : {" a", " ab", " abc "}) {
        palette->setQuery(QString::fromLatin1(typed));
        // Loading is reported from the keystroke on, before any search has started.
        EXPECT_TRUE(palette->isLoading());
        advance(100ms);
    }
    // Each keystroke restarts the debounce. The three steps add up to 300 ms, but only 100 ms have
    // passed since the last keystroke.
    EXPECT_TRUE(searches.isEmpty());
    // Brings the time since the last keystroke to 100 + 150 = 250 ms, which ends the debounce.
    advance(150ms);
    EXPECT_EQ(searches, QStringList{QStringLiteral("abc")});
    EXPECT_TRUE(palette->shownTexts().isEmpty() || !palette->shownTexts().contains(QStringLiteral("No results")))
        << "no \"No results\" while a search runs";
    advance(100ms);
    EXPECT_FALSE(palette->isLoading());
    EXPECT_EQ(rowTitles(), (QStringList{QStringLiteral("abc"), QStringLiteral("abc")}));
    EXPECT_TRUE(palette->shownTexts().contains(QStringLiteral("Search Results")));
}

TEST_F(CommandPaletteTest, ASupersededResultIsDroppedAndTheHighlightReturnsToTheTop)
{
    open({}, {QStringLiteral("Alpha command"), QStringLiteral("Alpine command")});
    palette->setQuery(QStringLiteral("alp"));
    advance(250ms);
    ASSERT_EQ(searches, QStringList{QStringLiteral("alp")});
    palette->setQuery(QStringLiteral("alph")); // before "alp" answers
    // The moment the answer for "alp" would be due, and only 100 of the 250 ms debounce for
    // "alph".
    advance(100ms);
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Alpha command")}) << "the answer for \"alp\" never shows";
    EXPECT_TRUE(palette->isLoading());

    // Completes the debounce for "alph" and starts its search. Until that answers, the one
    // matching command is the only row, so Down has nowhere to go.
    advance(150ms);
    key(Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 0) << "one row so far";
    advance(100ms);
    ASSERT_EQ(rowTitles(), (QStringList{QStringLiteral("Alpha command"), QStringLiteral("alph"), QStringLiteral("alph")}));
    key(Qt::Key_Down, 2);
    EXPECT_EQ(palette->selectedIndex(), 2);
    palette->setQuery(QStringLiteral("alpha"));
    advance(350ms);
    EXPECT_EQ(palette->selectedIndex(), 0) << "a finished search puts the highlight back on the first row";
}

TEST_F(CommandPaletteTest, AFailedSearchShowsItsMessageAndKeepsTheCommands)
{
    failSearch = true;
    open({}, {QStringLiteral("Open settings")});
    palette->setQuery(QStringLiteral("set"));
    // The first step ends the debounce and starts the search; the second ends the search's wait,
    // after which it throws.
    advance(250ms);
    advance(100ms);
    EXPECT_EQ(palette->error(), QStringLiteral("The search failed."));
    EXPECT_FALSE(palette->isLoading());
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Open settings")});
    EXPECT_TRUE(palette->shownTexts().contains(QStringLiteral("The search failed.")));
    // The failure message takes the place of "No results", even though there are no transcripts to
    // show.
    EXPECT_FALSE(palette->shownTexts().contains(QStringLiteral("No results")));
    key(Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{QStringLiteral("Open settings")});
}

TEST_F(CommandPaletteTest, FilterIgnoresCaseAndAccents)
{
    // A match is a substring found after case and accents are dropped on both sides: "sume" lies
    // inside "Résumé", and "ANGSTROM" equals the start of "Ångström Notes".
    struct Case {
        const char *title;
        const char *query;
        bool matches;
    };
    const Case cases[] = {
        {"Créer une collection", "creer", true},
        {"Ångström Notes", "ANGSTROM", true},
        {"Résumé", "sume", true},
        {"Settings", "sett", true},
        {"Settings", "gear", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WorkspaceCommandPalette::containsIgnoringCaseAndAccents(QString::fromUtf8(c.title), QString::fromUtf8(c.query)),
                  c.matches)
            << c.title << " / " << c.query;

    open({}, {QString::fromUtf8("Créer une collection"), QStringLiteral("Settings")});
    palette->setQuery(QStringLiteral("cree"));
    // No time has passed and no events have run since setQuery(), so commands are filtered at
    // once, without the debounce.
    EXPECT_EQ(rowTitles(), QStringList{QString::fromUtf8("Créer une collection")});
}

TEST_F(CommandPaletteTest, ArrowsClampAcrossBothSectionsAndReturnOpensAfterClosing)
{
    // The rows are "One" 0, "Two" 1, "r0" 2, "r1" 3 and "r2" 4; mid() drops the untitled entry.
    open(recentTranscripts(3).mid(0, 3), {QStringLiteral("One"), QStringLiteral("Two")});
    key(Qt::Key_Up);
    EXPECT_EQ(palette->selectedIndex(), 0);
    key(Qt::Key_Down, 3);
    EXPECT_EQ(palette->selectedIndex(), 3);
    EXPECT_TRUE(palette->rows()[3]->isHighlighted());
    key(Qt::Key_Down, 5);
    EXPECT_EQ(palette->selectedIndex(), 4) << "stays on the last row";
    // Back from row 4 to row 3, which is why Return opens "r1".
    key(Qt::Key_Up);
    key(Qt::Key_Return);
    EXPECT_EQ(selected, QStringList{QStringLiteral("r1")});
    EXPECT_FALSE(ranWhileOpen) << "the palette closes before the transcript opens";
    EXPECT_FALSE(palette->isVisible());
}

TEST_F(CommandPaletteTest, ChoosingACommandClosesThePaletteBeforeItRuns)
{
    open({}, {QStringLiteral("One"), QStringLiteral("Two")});
    // The highlight is still on row 0, so this shows that a click opens the row it hits, not the
    // highlighted one.
    QTest::mouseClick(palette->rows()[1], Qt::LeftButton);
    EXPECT_EQ(ran, QStringList{QStringLiteral("Two")});
    EXPECT_FALSE(ranWhileOpen);
}

TEST_F(CommandPaletteTest, ReturnPastTheEndKeepsThePaletteOpen)
{
    open(recentTranscripts(3).mid(0, 3), {QStringLiteral("One")});
    key(Qt::Key_Down, 3);
    ASSERT_EQ(palette->selectedIndex(), 3);
    // Leaves "One" and "Only" as rows 0 and 1, so the highlight at 3 lies past the end. Return
    // must then neither open a row nor close the palette.
    palette->setRecent({transcript(QStringLiteral("only"), QStringLiteral("Only"))}); // the lists shrank
    key(Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible());
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(ran.isEmpty());

    QWidget empty;
    // A second palette without any rows: Down leaves the index at 0 and Return has nothing to
    // open, but Escape still closes it.
    open({}, {});
    key(Qt::Key_Down);
    EXPECT_EQ(palette->selectedIndex(), 0);
    key(Qt::Key_Return);
    EXPECT_TRUE(palette->isVisible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(palette->isVisible());
}

TEST_F(CommandPaletteTest, HoverHighlightsARowAndLeavingKeepsIt)
{
    open(recentTranscripts(2).mid(0, 2), {QStringLiteral("One")});
    // The event is sent straight to the row, so the test does not depend on where the real pointer
    // is.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(palette->rows()[2], &enter);
    EXPECT_EQ(palette->selectedIndex(), 2);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(palette->rows()[2], &leave);
    EXPECT_EQ(palette->selectedIndex(), 2);
}

TEST_F(CommandPaletteTest, ClosingCancelsTheRunningSearch)
{
    open({}, {});
    palette->setQuery(QStringLiteral("late"));
    advance(250ms);
    ASSERT_EQ(searches.size(), 1);
    key(Qt::Key_Escape);
    // Long enough for the answer to have arrived if the search had gone on.
    advance(1s);
    EXPECT_TRUE(palette->displayedTranscripts().isEmpty());
    // Neither the debounce nor the search may leave a wait behind on the clock.
    EXPECT_EQ(clock.pendingSleeps(), 0);
}

} // namespace
} // namespace quendel
