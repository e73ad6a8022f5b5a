// The linked meeting's row: its time text in the local zone, and title and time side by side
// only where both fit.

#include "calendar/calendarrecordinglinkrow.h"

#include "testsupport.h"
#include "zonescope.h"

#include <QLabel>
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace quendel {
namespace {

// Checks the row's time text, then its layout at several widths. Both tests depend on process-wide
// settings, so the fixture sets the default locale to US English and the zone to New York, and
// puts the locale back afterwards.
class CalendarRecordingLinkRowTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(previousLocale); }

    // Seconds since the epoch for a New York wall-clock time in March 2026, with the zone named
    // outright so the result does not hang on the system's.
    static double at(int day, int hour, int minute)
    {
        return double(QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone("America/New_York")).toSecsSinceEpoch());
    }

    // A default-constructed QLocale is the current default, and it is taken here before SetUp
    // changes it.
    QLocale previousLocale;
    test::ZoneScope zone{"America/New_York"};
};

TEST_F(CalendarRecordingLinkRowTest, TheTimeTextShowsTheEndsDateOnlyOnAnotherLocalDay)
{
    // Late in the evening in New York, already the next day in UTC.
    const double start = at(2, 22, 0);
    struct Case {
        const char *name;
        std::optional<double> startAt;
        std::optional<double> endAt;
        std::optional<QString> expected;
    };
    const QString startText = QStringLiteral("Mar 2, 2026, 10:00 PM");
    // The start is 10 PM on 2 March. An end at 11:30 PM adds the time alone; one at 12:30 AM adds
    // the date too, though it is just 2.5 hours after the start. In UTC both fall on 3 March along
    // with the start, so comparing UTC days would lose that date.
    const Case cases[] = {
        {"no start", std::nullopt, at(2, 23, 0), std::nullopt},
        {"no end", start, std::nullopt, startText},
        {"an end equal to the start", start, start, startText},
        {"an end before the start", start, start - 60, startText},
        {"an end the same local day", start, at(2, 23, 30), startText + QStringLiteral(" \u2013 11:30 PM")},
        {"an end the next local day", start, at(3, 0, 30),
         startText + QStringLiteral(" \u2013 Mar 3, 2026, 12:30 AM")},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const CalendarMeetingLink meeting{QStringLiteral("e-1"), QStringLiteral("Planning"), row.startAt, row.endAt};
        // Without a start there is no text at all, even where an end is known.
        std::optional<QString> text = CalendarRecordingLinkRow::timeText(meeting);
        // ICU versions differ in the space before the day period.
        if (text)
            text->replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
        EXPECT_EQ(text, row.expected);
    }
}

TEST_F(CalendarRecordingLinkRowTest, TitleAndTimeShareALineOnlyWhereBothFitAndTheTooltipNamesBoth)
{
    CalendarRecordingLinkRow row;
    row.setMeeting({QStringLiteral("e-1"), QStringLiteral("<b>Quarterly planning</b>"), at(2, 9, 0), at(2, 10, 0)});
    EXPECT_EQ(row.titleLabel()->textFormat(), Qt::PlainText) << "the service's title is plain text";
    // Qt shows a tooltip as rich text when it looks like markup, so the title's tags have to be
    // escaped there.
    EXPECT_TRUE(row.toolTip().contains(QStringLiteral("&lt;b&gt;Quarterly planning"))) << row.toolTip().toStdString();
    row.resize(900, 40);
    row.show();
    // Lets the show and resize events through, so the geometry read next is current.
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(row.isOneLine());
    // Centers are compared with a pixel to spare, since the two labels may differ in height.
    EXPECT_NEAR(row.titleLabel()->geometry().center().y(), row.timeLabel()->geometry().center().y(), 1);
    row.resize(220, 60);
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_FALSE(row.isOneLine());
    EXPECT_GT(row.timeLabel()->y(), row.titleLabel()->y());

    // Too narrow for the title even on a line of its own. The label's text is then the shortened
    // one, so the full title has to come from elsewhere for the tooltip.
    row.resize(120, 60);
    test::processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(row.titleLabel()->text().endsWith(QChar(0x2026))) << "too long for the row: elided at its tail";
    EXPECT_TRUE(row.toolTip().contains(QStringLiteral("Quarterly planning&lt;/b&gt;"))) << "the tooltip keeps it whole";

    row.setMeeting({QStringLiteral("e-1"), QStringLiteral("Sync"), std::nullopt, std::nullopt});
    // isVisibleTo asks for the label's own state within the row, apart from whether the row is on
    // screen.
    EXPECT_FALSE(row.timeLabel()->isVisibleTo(&row)) << "no start, no time";
    // With no time to add, the tooltip is a single line.
    EXPECT_FALSE(row.toolTip().contains(QLatin1Char('\n')));
}

} // namespace
} // namespace quendel
