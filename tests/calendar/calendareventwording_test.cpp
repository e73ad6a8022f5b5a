// How an event is worded everywhere: its resolved start, its time range and its date and time,
// in a pinned English locale and time zone, with the separators and spaces ICU gives.

#include "calendar/capture/calendareventwording.h"
#include "zonescope.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// 2026-03-05 09:30 in New York (EST, UTC-5).
constexpr double morning = 1772721000;
const QString at = QStringLiteral("\u202f"); // what ICU puts before the day period in English

// Names the zone explicitly, since the parameter table is built outside the fixture and cannot
// rely on its ZoneScope.
QDateTime newYork(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("America/New_York"));
}

// An absent `start` or `startDate` stays nullopt, which lets a case supply either source of the
// start, both or neither.
CalendarEvent event(std::optional<double> start, std::optional<double> end = std::nullopt, bool allDay = false,
                    std::optional<QString> startDate = std::nullopt)
{
    CalendarEvent value;
    value.id = QStringLiteral("e");
    value.title = QStringLiteral("Standup");
    value.startAt = start;
    value.endAt = end;
    value.allDay = allDay;
    value.startDate = std::move(startDate);
    return value;
}

struct WordingCase {
    // Also becomes the test's name suffix, so it must be unique and contain only letters, digits
    // or underscores.
    const char *name;
    CalendarEvent event;
    // Empty when neither the date nor the start time gives a usable start.
    std::optional<QDateTime> resolvedStart;
    // An end that is missing, equal to the start or before it is left out. An end on another day
    // carries its own date: `morning` plus 13.5 hours is 11 PM on March 5, and plus 15.5 hours is
    // 1 AM on March 6.
    QString timeRange;
    // The start's date, the dot and then the time range. Without a resolved start there is no date
    // to show, so it equals `timeRange`.
    QString dateAndTime;
};

class CalendarEventWordingTest : public ::testing::TestWithParam<WordingCase> {
protected:
    test::ZoneScope zone{"America/New_York"};
    // Default-constructed before SetUp runs, so it captures the default locale that TearDown puts
    // back.
    QLocale previousLocale;
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previousLocale); }
};

TEST_P(CalendarEventWordingTest, ReadsAsTheCalendarShowsIt)
{
    const WordingCase &wording = GetParam();
    const std::optional<QDateTime> start = resolvedStart(wording.event);
    // Must stop the test on a mismatch, because the block below dereferences the expected value
    // whenever a start was resolved.
    ASSERT_EQ(start.has_value(), wording.resolvedStart.has_value());
    if (start) {
        // Compares instants, so the two values may carry different time zone representations.
        EXPECT_EQ(start->toMSecsSinceEpoch(), wording.resolvedStart->toMSecsSinceEpoch()) << start->toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(timeRangeText(wording.event), wording.timeRange);
    EXPECT_EQ(dateAndTimeText(wording.event), wording.dateAndTime);
}

const QString allDay = QStringLiteral("All day");
const QString march5 = QStringLiteral("Mar 5, 2026");
const QString dot = QStringLiteral(" \u00b7 ");

// All-day dates are read as three numbers, tolerating a doubled separator, a plus sign and missing
// zeros. Overflow carries: month 13 of 2026 becomes January 2027, and February 30 becomes March 2
// because that February has 28 days. Two numbers, or a time after the date, make the date
// unusable, and `startAt` is used instead. Those cases set it to `morning + 86400`, March 6 at
// 9:30, so the fallback shows in the result, while the wording remains "All day".
INSTANTIATE_TEST_SUITE_P(
    Cases, CalendarEventWordingTest,
    ::testing::Values(
        WordingCase{"AllDayDate", event(std::nullopt, std::nullopt, true, QStringLiteral("2026-03-05")), newYork(2026, 3, 5),
                    allDay, march5 + dot + allDay},
        WordingCase{"DoubledSeparator", event(std::nullopt, std::nullopt, true, QStringLiteral("2026--03-05")),
                    newYork(2026, 3, 5), allDay, march5 + dot + allDay},
        WordingCase{"NoLeadingZeros", event(std::nullopt, std::nullopt, true, QStringLiteral("2026-3-5")), newYork(2026, 3, 5),
                    allDay, march5 + dot + allDay},
        WordingCase{"PlusSign", event(std::nullopt, std::nullopt, true, QStringLiteral("+2026-03-05")), newYork(2026, 3, 5),
                    allDay, march5 + dot + allDay},
        WordingCase{"MonthCarriesOver", event(std::nullopt, std::nullopt, true, QStringLiteral("2026-13-01")),
                    newYork(2027, 1, 1), allDay, QStringLiteral("Jan 1, 2027") + dot + allDay},
        WordingCase{"DayCarriesOver", event(std::nullopt, std::nullopt, true, QStringLiteral("2026-02-30")),
                    newYork(2026, 3, 2), allDay, QStringLiteral("Mar 2, 2026") + dot + allDay},
        WordingCase{"TwoNumbersFallBackToStart", event(morning + 86400, std::nullopt, true, QStringLiteral("2026-03")),
                    newYork(2026, 3, 6, 9, 30), allDay, QStringLiteral("Mar 6, 2026") + dot + allDay},
        WordingCase{"TimeInDateFallsBackToStart", event(morning + 86400, std::nullopt, true, QStringLiteral("2026-03-05T00:00")),
                    newYork(2026, 3, 6, 9, 30), allDay, QStringLiteral("Mar 6, 2026") + dot + allDay},
        WordingCase{"NeitherUsable", event(std::nullopt, std::nullopt, true, QStringLiteral("soon")), std::nullopt, allDay,
                    allDay},
        WordingCase{"StartDateIgnoredWhenTimed", event(morning, std::nullopt, false, QStringLiteral("2026-04-01")),
                    newYork(2026, 3, 5, 9, 30), QStringLiteral("9:30") + at + QStringLiteral("AM"),
                    march5 + dot + QStringLiteral("9:30") + at + QStringLiteral("AM")},
        WordingCase{"NoStart", event(std::nullopt, morning), std::nullopt, QStringLiteral("Time unavailable"),
                    QStringLiteral("Time unavailable")},
        WordingCase{"SameDayEnd", event(morning, morning + 1800), newYork(2026, 3, 5, 9, 30),
                    QStringLiteral("9:30") + at + QStringLiteral("AM \u2013 10:00") + at + QStringLiteral("AM"),
                    march5 + dot + QStringLiteral("9:30") + at + QStringLiteral("AM \u2013 10:00") + at + QStringLiteral("AM")},
        WordingCase{"NextDayEnd", event(morning + 13.5 * 3600, morning + 15.5 * 3600), newYork(2026, 3, 5, 23, 0),
                    QStringLiteral("11:00") + at + QStringLiteral("PM \u2013 Mar 6, 2026, 1:00") + at + QStringLiteral("AM"),
                    march5 + dot + QStringLiteral("11:00") + at + QStringLiteral("PM \u2013 Mar 6, 2026, 1:00") + at
                        + QStringLiteral("AM")},
        WordingCase{"EndEqualToStart", event(morning, morning), newYork(2026, 3, 5, 9, 30),
                    QStringLiteral("9:30") + at + QStringLiteral("AM"), march5 + dot + QStringLiteral("9:30") + at + QStringLiteral("AM")},
        WordingCase{"EndBeforeStart", event(morning, morning - 60), newYork(2026, 3, 5, 9, 30),
                    QStringLiteral("9:30") + at + QStringLiteral("AM"), march5 + dot + QStringLiteral("9:30") + at + QStringLiteral("AM")}),
    [](const auto &info) { return std::string(info.param.name); });

// Stands outside the fixture because it needs another zone, and it compares only dates and times,
// so no locale is pinned.
TEST(CalendarEventWordingZoneTest, ADayWhoseMidnightIsSkippedStartsAtItsFirstInstant)
{
    // Chile moves its clocks from 00:00 to 01:00 on the first Sunday of September.
    test::ZoneScope zone("America/Santiago");
    // No start time is given, so the result can come only from the date string.
    const std::optional<QDateTime> start
        = resolvedStart(event(std::nullopt, std::nullopt, true, QStringLiteral("2026-09-06")));
    ASSERT_TRUE(start.has_value());
    // Converted explicitly so that the checks do not depend on which zone the returned value
    // carries.
    const QDateTime local = start->toTimeZone(QTimeZone("America/Santiago"));
    // Guards against resolving the missing midnight backwards, which would land on the evening of
    // September 5.
    EXPECT_EQ(local.date(), QDate(2026, 9, 6));
    EXPECT_EQ(local.time(), QTime(1, 0));
}

} // namespace
} // namespace quendel
