#include "calendar/capture/calendareventwording.h"

#include "calendar/capture/calendardateformats.h"
#include "core/localizedtext.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace quendel {

namespace {

/// A decimal piece of a day string with an optional leading "+"; none for anything else.
std::optional<qint64> dayNumber(QStringView piece)
{
    if (piece.startsWith(QLatin1Char('+')))
        piece = piece.mid(1);
    if (piece.isEmpty())
        return std::nullopt;
    for (QChar character : piece) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

/// The readable numbers of a day string split at "-".
QList<qint64> dayNumbers(const QString &startDate)
{
    QList<qint64> numbers;
    for (const QStringView piece : QStringView(startDate).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        if (const std::optional<qint64> number = dayNumber(piece))
            numbers.append(*number);
    }
    return numbers;
}

std::optional<QDateTime> startOfCalendarDay(qint64 year, qint64 month, qint64 day)
{
    constexpr qint64 intLimit = std::numeric_limits<int>::max();
    if (year > intLimit || month > intLimit || day > intLimit)
        return std::nullopt;
    // Months and days beyond their range carry over, as a lenient calendar does; QDate refuses
    // them, so the day is found from the first of the year.
    QDate date(int(year), 1, 1);
    if (!date.isValid())
        return std::nullopt;
    date = date.addMonths(int(month - 1)).addDays(day - 1);
    if (!date.isValid())
        return std::nullopt;
    // The first instant of the day, also on a day whose midnight the clocks skip.
    const QDateTime start = date.startOfDay();
    return start.isValid() ? std::optional<QDateTime>(start) : std::nullopt;
}

} // namespace

QDateTime calendarInstant(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::LocalTime);
}

std::optional<QDateTime> resolvedStart(const CalendarEvent &event)
{
    if (event.allDay && event.startDate) {
        // Three readable numbers decide: a day the calendar cannot give is none, not `startAt`.
        const QList<qint64> numbers = dayNumbers(*event.startDate);
        if (numbers.size() == 3)
            return startOfCalendarDay(numbers[0], numbers[1], numbers[2]);
    }
    if (event.startAt && std::isfinite(*event.startAt))
        return calendarInstant(*event.startAt);
    return std::nullopt;
}

QString timeRangeText(const CalendarEvent &event)
{
    if (event.allDay)
        return localizedEnglishText("All day");
    if (!event.startAt || !std::isfinite(*event.startAt))
        return localizedEnglishText("Time unavailable");
    const QDateTime start = calendarInstant(*event.startAt);
    QString text = CalendarDateFormats::shortTime(start);
    if (event.endAt && std::isfinite(*event.endAt) && *event.endAt > *event.startAt) {
        const QDateTime end = calendarInstant(*event.endAt);
        text += QStringLiteral(" \u2013 ");
        text += start.date() == end.date() ? CalendarDateFormats::shortTime(end) : CalendarDateFormats::abbreviatedDateTime(end);
    }
    return text;
}

QString dateAndTimeText(const CalendarEvent &event)
{
    if (const std::optional<QDateTime> start = resolvedStart(event))
        return CalendarDateFormats::abbreviatedDate(*start) + QStringLiteral(" \u00b7 ") + timeRangeText(event);
    return timeRangeText(event);
}

} // namespace quendel
