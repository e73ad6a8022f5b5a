// Which meetings the toolbar names, in which order, and the short time text under each, at a fixed
// moment (noon on 5 March 2026 in New York), in US English.

#include "calendar/calendartoolbarevents.h"
#include "zonescope.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// In seconds, the unit of an event's startAt and endAt.
constexpr double hour = 3600;
// 2026-03-05 12:00 in New York (EST, UTC-5).
constexpr double noon = 1772730000;
// U+202F is the narrow no-break space; an ordinary space in its place would not compare equal.
const QString at = QStringLiteral("\u202f"); // what ICU puts before the day period in English
const QString dot = QStringLiteral(" \u00b7 ");

// A start or end left out stays unset, which differs from a time of 0. The title repeats the id.
CalendarEvent meeting(const char *id, std::optional<double> start, std::optional<double> end = std::nullopt)
{
    CalendarEvent event;
    event.id = QString::fromLatin1(id);
    event.title = event.id;
    event.startAt = start;
    event.endAt = end;
    return event;
}

CalendarEvent allDay(const char *id, const char *day)
{
    // An all-day event has no start moment, only a calendar day as year-month-day text.
    CalendarEvent event = meeting(id, std::nullopt);
    event.allDay = true;
    event.startDate = QString::fromLatin1(day);
    return event;
}

struct ToolbarCase {
    // Also becomes part of the test's name, so it must be unique and hold no spaces or hyphens.
    const char *name;
    QList<CalendarEvent> events;
    /// The upcoming meetings' ids in toolbar order, each with its time text.
    QList<std::pair<QString, QString>> shown;
};

class ToolbarEventsTest : public ::testing::TestWithParam<ToolbarCase> {
protected:
    // Expected texts are New York times and days: noon here is 17:00 in UTC, and the date shown
    // depends on where midnight falls.
    test::ZoneScope zone{"America/New_York"};
    // A default-built QLocale takes the default in force, and members are built before SetUp runs,
    // so this holds the earlier locale for TearDown to put back.
    QLocale previousLocale;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previousLocale); }
};

TEST_P(ToolbarEventsTest, ListsTheMeetingsStillToComeInOrderWithTheirTime)
{
    const ToolbarCase &toolbar = GetParam();
    // A copy taken before the call, to show afterwards that sorting and filtering left the
    // caller's list alone.
    const QList<CalendarEvent> input = toolbar.events;
    // Given in UTC, so the function has to convert to local time itself to tell today from
    // tomorrow.
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(qint64(noon * 1000), Qt::UTC);
    const QList<CalendarEvent> upcoming = upcomingToolbarEvents(toolbar.events, moment);
    EXPECT_EQ(toolbar.events, input) << "the input is left as it was";
    // Id and text go in together, so one comparison covers which meetings are kept, their order
    // and their wording.
    QList<std::pair<QString, QString>> shown;
    for (const CalendarEvent &event : upcoming)
        shown.append({event.id, toolbarEventTimeText(event, moment)});
    EXPECT_EQ(shown, toolbar.shown);
}

// Some expected values need working out. "late" lies 30 days of 24 hours after noon, yet reads
// 1:00 on 4 April, because New York moves its clocks forward on 8 March. "overnight" starts 13
// hours before noon, at 11:00 in the evening of 4 March. "B" precedes "a" because ids compare by
// character code, 66 against 97. "started" began a minute ago without an end and is dropped, while
// "x" has an end but no start, so it is kept and sorted with the unresolved ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarEventsTest,
    ::testing::Values(
        ToolbarCase{"AMeetingEndingAtTheMomentIsDroppedOneEndingASecondLaterKept",
                    {meeting("ends-now", noon - 3 * hour, noon), meeting("ends-later", noon - 3 * hour, noon + 1)},
                    {{QStringLiteral("ends-later"), QStringLiteral("9:00") + at + QStringLiteral("AM")}}},
        ToolbarCase{"AStartWithoutEndIsKeptUntilItsStart",
                    {meeting("starts-now", noon), meeting("starts-soon", noon + 60), meeting("started", noon - 60)},
                    {{QStringLiteral("starts-soon"), QStringLiteral("12:01") + at + QStringLiteral("PM")}}},
        ToolbarCase{"NeitherStartNorEndIsAlwaysKept", {meeting("open", std::nullopt)},
                    {{QStringLiteral("open"), QStringLiteral("Time unavailable")}}},
        ToolbarCase{"EqualStartsComeByIdWhateverTheInputOrder",
                    {meeting("m", noon + hour, noon + 2 * hour), meeting("z", noon + hour, noon + 2 * hour),
                     meeting("a", noon + hour, noon + 2 * hour), meeting("B", noon + hour, noon + 2 * hour)},
                    {{QStringLiteral("B"), QStringLiteral("1:00") + at + QStringLiteral("PM")},
                     {QStringLiteral("a"), QStringLiteral("1:00") + at + QStringLiteral("PM")},
                     {QStringLiteral("m"), QStringLiteral("1:00") + at + QStringLiteral("PM")},
                     {QStringLiteral("z"), QStringLiteral("1:00") + at + QStringLiteral("PM")}}},
        ToolbarCase{"UnresolvedStartsComeLastById",
                    {meeting("y", std::nullopt), meeting("x", std::nullopt, noon + hour),
                     meeting("late", noon + 30 * 24 * hour, noon + 30 * 24 * hour + hour)},
                    {{QStringLiteral("late"), QStringLiteral("Apr 4, 2026") + dot + QStringLiteral("1:00") + at + QStringLiteral("PM")},
                     {QStringLiteral("x"), QStringLiteral("Time unavailable")},
                     {QStringLiteral("y"), QStringLiteral("Time unavailable")}}},
        ToolbarCase{"LaterTodayReadsItsTimeTomorrowItsDateToo",
                    {meeting("tomorrow", noon + 22 * hour, noon + 23 * hour), meeting("today", noon + 3 * hour, noon + 4 * hour)},
                    {{QStringLiteral("today"), QStringLiteral("3:00") + at + QStringLiteral("PM")},
                     {QStringLiteral("tomorrow"), QStringLiteral("Mar 6, 2026") + dot + QStringLiteral("10:00") + at + QStringLiteral("AM")}}},
        ToolbarCase{"AMeetingFromYesterdayRunningIntoTodayCarriesYesterdaysDate",
                    {meeting("overnight", noon - 13 * hour, noon + hour)},
                    {{QStringLiteral("overnight"), QStringLiteral("Mar 4, 2026") + dot + QStringLiteral("11:00") + at + QStringLiteral("PM")}}},
        ToolbarCase{"AllDayReadsAllDayTodayAndItsDateOnAnotherDay",
                    {allDay("offsite", "2026-03-06"), allDay("holiday", "2026-03-05")},
                    {{QStringLiteral("holiday"), QStringLiteral("All day")},
                     {QStringLiteral("offsite"), QStringLiteral("Mar 6, 2026") + dot + QStringLiteral("All day")}}}),
    [](const ::testing::TestParamInfo<ToolbarCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace quendel
