// The agenda panel in a pinned locale, time zone and "now": what the status card says, how events
// fall into days and how those days are titled and ordered, when account lines and "Record" show,
// what stays usable while a load runs, and that day cards are built as the list scrolls.

#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendaragendapanel.h"
#include "core/clock.h"
#include "eventpages.h"
#include "testsupport.h"
#include "ui/design/activityindicator.h"
#include "zonescope.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Thursday 2026-03-05, noon in New York.
constexpr double noon = 1772730000;

CalendarEvent timed(const QString &id, std::optional<double> start, std::optional<double> end,
                    std::optional<QString> email = std::nullopt)
{
    CalendarEvent event;
    event.id = id;
    event.title = QStringLiteral("Meeting ") + id;
    event.startAt = start;
    event.endAt = end;
    event.accountEmail = std::move(email);
    return event;
}

CalendarEvent allDay(const QString &id, const QString &day)
{
    CalendarEvent event;
    event.id = id;
    event.title = QStringLiteral("Offsite ") + id;
    event.allDay = true;
    event.startDate = day;
    event.startAt = noon + 3600;
    event.endAt = noon + 7200;
    return event;
}

class CalendarAgendaPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        panel = std::make_unique<CalendarAgendaPanel>(clock);
        panel->resize(900, 700);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    void TearDown() override { QLocale::setDefault(previousLocale); }

    void show(CalendarAgendaPanel::State state)
    {
        panel->setState(state);
        QCoreApplication::processEvents();
    }
    QStringList dayTitles() const
    {
        QStringList titles;
        for (int day = 0; day < panel->builtDayCount(); ++day)
            titles << panel->dayTitleLabel(day)->text();
        return titles;
    }

    test::ZoneScope zone{"America/New_York"};
    QLocale previousLocale;
    ManualClock clock{QDateTime::fromSecsSinceEpoch(qint64(noon), Qt::UTC)};
    std::unique_ptr<CalendarAgendaPanel> panel;
};

struct StatusCase {
    const char *name;
    bool loading;
    std::optional<QString> error;
    QString period;
    QString title;
    QString symbol;
    std::optional<QString> message; // none: hidden, with the button
    QString button;
};

TEST_F(CalendarAgendaPanelTest, TheStatusCardSaysWhyTheListIsEmpty)
{
    const QString explanation = QStringLiteral("Meetings from your connected Google calendars appear here.");
    const StatusCase cases[] = {
        {"loading", true, std::nullopt, QStringLiteral("upcoming"), QStringLiteral("Loading events…"), QStringLiteral("calendar"), std::nullopt, {}},
        {"loading after a failure", true, QStringLiteral("Offline"), QStringLiteral("upcoming"), QStringLiteral("Loading events…"),
         QStringLiteral("exclamationmark.triangle"), std::nullopt, {}},
        {"failed", false, QStringLiteral("Offline"), QStringLiteral("past"), QStringLiteral("Couldn’t load events"),
         QStringLiteral("exclamationmark.triangle"), QStringLiteral("Offline"), QStringLiteral("Try Again")},
        {"no past", false, std::nullopt, QStringLiteral("past"), QStringLiteral("No past events"), QStringLiteral("calendar"), explanation,
         QStringLiteral("Manage calendars")},
        {"no upcoming", false, std::nullopt, QStringLiteral("upcoming"), QStringLiteral("No upcoming events"), QStringLiteral("calendar"),
         explanation, QStringLiteral("Manage calendars")},
    };
    for (const StatusCase &status : cases) {
        SCOPED_TRACE(status.name);
        // An empty page that still names a next offset offers no "Load more events".
        show({{}, status.period, status.loading, status.error, true});
        EXPECT_TRUE(panel->statusCard()->isVisible());
        EXPECT_FALSE(panel->errorBanner()->isVisible());
        EXPECT_FALSE(panel->loadMoreButton()->isVisible());
        EXPECT_EQ(panel->statusTitle()->text(), status.title);
        EXPECT_EQ(panel->statusSymbol(), status.symbol);
        EXPECT_EQ(panel->statusMessage()->isVisible(), status.message.has_value());
        EXPECT_EQ(panel->statusButton()->isVisible(), status.message.has_value());
        if (status.message) {
            EXPECT_EQ(panel->statusMessage()->text(), *status.message);
            EXPECT_EQ(panel->statusButton()->text(), status.button);
        }
    }
}

TEST_F(CalendarAgendaPanelTest, TheStatusCardButtonRetriesAfterAFailureAndOtherwiseOpensTheCalendars)
{
    QSignalSpy refreshes(panel.get(), &CalendarAgendaPanel::refreshRequested);
    QSignalSpy settings(panel.get(), &CalendarAgendaPanel::settingsRequested);
    show({{}, QStringLiteral("upcoming"), false, QStringLiteral("Offline"), false});
    panel->statusButton()->click();
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_EQ(settings.size(), 0);
    show({{}, QStringLiteral("upcoming"), false, std::nullopt, false});
    panel->statusButton()->click();
    EXPECT_EQ(refreshes.size(), 1);
    EXPECT_EQ(settings.size(), 1);
}

TEST_F(CalendarAgendaPanelTest, DaysRunForwardForUpcomingAndBackwardForPastWithUndatedEventsLast)
{
    const QList<CalendarEvent> events = {
        timed(QStringLiteral("tomorrow"), noon + 86400, noon + 86400 + 1800),
        timed(QStringLiteral("undated-1"), std::nullopt, std::nullopt),
        allDay(QStringLiteral("next-year"), QStringLiteral("2027-01-04")),
        timed(QStringLiteral("today-late"), noon + 3 * 3600, noon + 4 * 3600),
        timed(QStringLiteral("undated-2"), std::nullopt, noon + 60),
        timed(QStringLiteral("today-early"), noon - 3600, noon - 1800),
    };
    show({events, QStringLiteral("upcoming"), false, std::nullopt, false});
    ASSERT_EQ(panel->builtDayCount(), 4);
    EXPECT_EQ(dayTitles(), (QStringList{QStringLiteral("Today · Thursday, Mar 5"), QStringLiteral("Tomorrow · Friday, Mar 6"),
                                        QStringLiteral("Monday, Jan 4, 2027"), QStringLiteral("Other events")}));
    // Within a day the list's order stays, even against the clock.
    EXPECT_EQ(test::eventIds(panel->days()[0].events), (QStringList{QStringLiteral("today-late"), QStringLiteral("today-early")}));
    EXPECT_EQ(test::eventIds(panel->days()[3].events), (QStringList{QStringLiteral("undated-1"), QStringLiteral("undated-2")}));

    show({events, QStringLiteral("past"), false, std::nullopt, false});
    EXPECT_EQ(dayTitles(), (QStringList{QStringLiteral("Monday, Jan 4, 2027"), QStringLiteral("Tomorrow · Friday, Mar 6"),
                                        QStringLiteral("Today · Thursday, Mar 5"), QStringLiteral("Other events")}));

    show({{timed(QStringLiteral("yesterday"), noon - 86400, noon - 86000)}, QStringLiteral("past"), false, std::nullopt, false});
    EXPECT_EQ(dayTitles(), QStringList{QStringLiteral("Yesterday · Wednesday, Mar 4")});
}

TEST_F(CalendarAgendaPanelTest, EveryRowButADaysLastIsFollowedByASeparator)
{
    show({{timed(QStringLiteral("a"), noon, noon + 60), timed(QStringLiteral("b"), noon + 60, noon + 120),
           timed(QStringLiteral("c"), noon + 120, noon + 180), timed(QStringLiteral("d"), noon + 86400, noon + 86460)},
          QStringLiteral("upcoming"), false, std::nullopt, false});
    ASSERT_EQ(panel->builtDayCount(), 2);
    EXPECT_EQ(panel->daySeparators(0).size(), 2);
    EXPECT_EQ(panel->daySeparators(1).size(), 0);
}

TEST_F(CalendarAgendaPanelTest, AccountLinesShowOnlyWhenTheWholeListMixesAccounts)
{
    const auto accountLines = [this] {
        QStringList lines;
        for (CalendarAgendaEventRow *row : panel->rows())
            lines << (row->accountLabel() ? row->accountLabel()->text() : QStringLiteral("-"));
        return lines;
    };
    const QString work = QStringLiteral("work@example.invalid");
    const QString home = QStringLiteral("home@example.invalid");
    show({{timed(QStringLiteral("a"), noon, noon + 60, work), timed(QStringLiteral("b"), noon + 86400, noon + 86460),
           timed(QStringLiteral("c"), noon + 2 * 86400, noon + 2 * 86400 + 60, work)},
          QStringLiteral("upcoming"), false, std::nullopt, false});
    EXPECT_EQ(accountLines(), (QStringList{QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")}));

    // The two accounts meet on different days: every row with an e-mail shows it.
    show({{timed(QStringLiteral("a"), noon, noon + 60, work), timed(QStringLiteral("b"), noon + 86400, noon + 86460),
           timed(QStringLiteral("c"), noon + 2 * 86400, noon + 2 * 86400 + 60, home)},
          QStringLiteral("upcoming"), false, std::nullopt, false});
    EXPECT_EQ(accountLines(), (QStringList{work, QStringLiteral("-"), home}));
}

TEST_F(CalendarAgendaPanelTest, RecordIsOfferedUntilATimedMeetingEnds)
{
    struct RecordCase {
        const char *name;
        CalendarEvent event;
        bool offered;
    };
    const RecordCase cases[] = {
        {"ends in a minute", timed(QStringLiteral("running"), noon - 600, noon + 60), true},
        {"ended a minute ago", timed(QStringLiteral("ended"), noon - 600, noon - 60), false},
        {"all day", allDay(QStringLiteral("day"), QStringLiteral("2026-03-05")), false},
        {"without an end", timed(QStringLiteral("open"), noon + 600, std::nullopt), false},
    };
    QList<CalendarEvent> events;
    for (const RecordCase &entry : cases)
        events << entry.event;
    show({events, QStringLiteral("upcoming"), false, std::nullopt, false});
    QSignalSpy records(panel.get(), &CalendarAgendaPanel::recordRequested);
    QSignalSpy opens(panel.get(), &CalendarAgendaPanel::openRequested);
    for (CalendarAgendaEventRow *row : panel->rows()) {
        const auto entry = std::find_if(std::begin(cases), std::end(cases),
                                        [row](const RecordCase &candidate) { return candidate.event.id == row->event().id; });
        SCOPED_TRACE(entry->name);
        EXPECT_EQ(row->recordButton() != nullptr, entry->offered);
    }
    CalendarAgendaEventRow *running = panel->rows().first();
    ASSERT_EQ(running->event().id, QStringLiteral("running"));
    running->recordButton()->click();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().first().value<CalendarEvent>().id, QStringLiteral("running"));
    EXPECT_EQ(opens.size(), 0);

    // Time passes; the next drawing withdraws "Record" in place.
    QAbstractButton *open = running->openButton();
    clock.advance(std::chrono::minutes(2));
    show({events, QStringLiteral("upcoming"), true, std::nullopt, false});
    EXPECT_EQ(panel->rows().first(), running);
    EXPECT_FALSE(running->recordButton());
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(opens.size(), 1);
    EXPECT_EQ(opens.first().first().value<CalendarEvent>().id, QStringLiteral("running"));
}

TEST_F(CalendarAgendaPanelTest, TimesShowTheStartTheEndWhenAfterItAndADashWithoutAStart)
{
    show({{timed(QStringLiteral("range"), noon, noon + 1800), timed(QStringLiteral("backwards"), noon + 60, noon),
           timed(QStringLiteral("undated"), std::nullopt, noon + 60), allDay(QStringLiteral("day"), QStringLiteral("2026-03-05"))},
          QStringLiteral("upcoming"), false, std::nullopt, false});
    QMap<QString, QStringList> times;
    for (CalendarAgendaEventRow *row : panel->rows())
        times[row->event().id] = {row->startLabel()->text(), row->endLabel() ? row->endLabel()->text() : QString()};
    const QString space = QStringLiteral("\u202f");
    EXPECT_EQ(times[QStringLiteral("range")], (QStringList{QStringLiteral("12:00") + space + QStringLiteral("PM"),
                                                           QStringLiteral("12:30") + space + QStringLiteral("PM")}));
    EXPECT_EQ(times[QStringLiteral("backwards")], (QStringList{QStringLiteral("12:01") + space + QStringLiteral("PM"), QString()}));
    EXPECT_EQ(times[QStringLiteral("undated")], (QStringList{QStringLiteral("\u2014"), QString()}));
    EXPECT_EQ(times[QStringLiteral("day")], (QStringList{QStringLiteral("All day"), QString()}));
}

TEST_F(CalendarAgendaPanelTest, WhileLoadingOnlyTheReloadingButtonsAreDisabled)
{
    const QList<CalendarEvent> events = {timed(QStringLiteral("a"), noon - 60, noon + 600)};
    show({events, QStringLiteral("upcoming"), true, QStringLiteral("Offline"), true});
    EXPECT_TRUE(panel->progressIndicator()->isVisible());
    EXPECT_FALSE(panel->statusCard()->isVisible());
    ASSERT_TRUE(panel->errorBanner()->isVisible());
    EXPECT_EQ(panel->errorBannerText()->text(), QStringLiteral("Offline"));
    ASSERT_TRUE(panel->loadMoreButton()->isVisible());
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    EXPECT_FALSE(panel->errorBannerButton()->isEnabled());
    EXPECT_FALSE(panel->loadMoreButton()->isEnabled());
    EXPECT_TRUE(panel->periodTab(QStringLiteral("upcoming"))->isEnabled());
    EXPECT_TRUE(panel->periodTab(QStringLiteral("past"))->isEnabled());
    EXPECT_TRUE(panel->settingsButton()->isEnabled());
    ASSERT_EQ(panel->rows().size(), 1);
    EXPECT_TRUE(panel->rows().first()->openButton()->isEnabled());
    ASSERT_TRUE(panel->rows().first()->recordButton());
    EXPECT_TRUE(panel->rows().first()->recordButton()->isEnabled());

    // The banner stands above the first day.
    EXPECT_LT(panel->errorBanner()->mapTo(panel.get(), QPoint()).y(), panel->dayTitleLabel(0)->mapTo(panel.get(), QPoint()).y());

    show({events, QStringLiteral("upcoming"), false, QStringLiteral("Offline"), true});
    EXPECT_FALSE(panel->progressIndicator()->isVisible());
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    EXPECT_TRUE(panel->errorBannerButton()->isEnabled());
    EXPECT_TRUE(panel->loadMoreButton()->isEnabled());
}

TEST_F(CalendarAgendaPanelTest, TheTabsAskForTheirPeriodAndShowOnlyTheStatesPeriodAsSelected)
{
    QSignalSpy chosen(panel.get(), &CalendarAgendaPanel::periodChosen);
    show({{}, QStringLiteral("upcoming"), false, std::nullopt, false});
    EXPECT_TRUE(panel->periodTab(QStringLiteral("upcoming"))->isChecked());
    QTest::mouseClick(panel->periodTab(QStringLiteral("past")), Qt::LeftButton);
    QTest::mouseClick(panel->periodTab(QStringLiteral("upcoming")), Qt::LeftButton);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0].first().toString(), QStringLiteral("past"));
    EXPECT_EQ(chosen[1].first().toString(), QStringLiteral("upcoming"));
    EXPECT_FALSE(panel->periodTab(QStringLiteral("past"))->isChecked()) << "the owner has not switched yet";
    EXPECT_TRUE(panel->periodTab(QStringLiteral("upcoming"))->isChecked());
}

TEST_F(CalendarAgendaPanelTest, DayCardsAreBuiltAsTheListScrolls)
{
    QList<CalendarEvent> events;
    for (int day = 0; day < 60; ++day)
        events << timed(QStringLiteral("day-%1").arg(day), noon + day * 86400.0, noon + day * 86400.0 + 1800);
    show({events, QStringLiteral("upcoming"), false, std::nullopt, true});
    const int first = panel->builtDayCount();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 60);
    EXPECT_FALSE(panel->loadMoreButton()->isVisible()) << "the end of the list is not built yet";

    QScrollBar *bar = panel->scrollArea()->verticalScrollBar();
    for (int step = 0; step < 100 && panel->builtDayCount() < 60; ++step) {
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(panel->builtDayCount(), 60);
    EXPECT_TRUE(test::waitUntil([&] { return panel->loadMoreButton()->isVisible(); }));
    EXPECT_EQ(panel->dayTitleLabel(59)->text(), QStringLiteral("Sunday, May 3"));
}

} // namespace
} // namespace quendel
