/*
 * Sorts calendar events into day groups for the agenda and words each group's title. group() finds
 * an event's start, maps it to the first instant of its local day and uses that instant as the
 * group's key; events without a start share one undated group. Groups are first made in the order
 * the events arrive and sorted once at the end. The day lookup remembers the days it has met for
 * the length of one grouping.
 */
#include "calendar/calendaragendaday.h"

#include "calendar/capture/calendardateformats.h"
#include "calendar/capture/calendareventwording.h"
#include "core/localizedtext.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <cmath>

namespace quendel {

namespace {

/// The local days met so far, each by its first instant with the first instant of the next day:
/// a few time-zone lookups place thousands of events.
class LocalDays {
public:
    /// The first instant of the local day holding `msecs`.
    qint64 startOfDay(qint64 msecs)
    {
        // upperBound finds the first known day starting after `msecs`, so the one before it is the
        // last that starts at or before it. That day holds `msecs` only if its end is later: with
        // a known day from 0 to 86400000, 5000 gives 0 at once, while 90000000 lies past the end
        // and needs a lookup.
        auto found = m_days.upperBound(msecs);
        if (found != m_days.begin()) {
            --found;
            if (msecs < found.value())
                return found.key();
        }
        const QDate date = QDateTime::fromMSecsSinceEpoch(msecs, m_zone).date();
        const qint64 start = date.startOfDay(m_zone).toMSecsSinceEpoch();
        // The end is the next date's own start, not the start plus 24 hours, because a day on
        // which the clocks change is shorter or longer.
        m_days.insert(start, date.addDays(1).startOfDay(m_zone).toMSecsSinceEpoch());
        return start;
    }

private:
    // The zone's rules, read once: local-time conversions consult the system's zone file each time.
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    // Start of a day to the start of the next; the end itself is not part of the day.
    QMap<qint64, qint64> m_days;
};

/// When `event` begins in milliseconds since 1970, as `resolvedStart` places it.
std::optional<qint64> startMSecs(const CalendarEvent &event)
{
    // Timed events with a finite start skip the slower path: 1.5 seconds become 1500. All-day
    // events and those without a usable start go through resolvedStart, which may find none.
    if (!event.allDay && event.startAt && std::isfinite(*event.startAt))
        return qint64(std::llround(*event.startAt * 1000.0));
    if (const std::optional<QDateTime> start = resolvedStart(event))
        return start->toMSecsSinceEpoch();
    return std::nullopt;
}

} // namespace

QList<CalendarAgendaDay> CalendarAgendaDay::group(const QList<CalendarEvent> &events, const QString &period)
{
    QList<CalendarAgendaDay> days;
    // Positions in `days` rather than pointers, since appending a group can move the list's
    // elements. They hold only until the sort below.
    QHash<qint64, qsizetype> dayIndex;
    std::optional<qsizetype> undatedIndex;
    LocalDays localDays;
    for (const CalendarEvent &event : events) {
        std::optional<qsizetype> index;
        if (const std::optional<qint64> start = startMSecs(event)) {
            const qint64 key = localDays.startOfDay(*start);
            if (const auto found = dayIndex.constFind(key); found != dayIndex.constEnd()) {
                index = *found;
            } else {
                // The size before the append is the new group's position.
                index = days.size();
                dayIndex.insert(key, *index);
                days.append(CalendarAgendaDay{QDateTime::fromMSecsSinceEpoch(key, Qt::LocalTime), {}});
            }
        } else {
            if (!undatedIndex) {
                undatedIndex = days.size();
                days.append(CalendarAgendaDay{std::nullopt, {}});
            }
            index = undatedIndex;
        }
        days[*index].events.append(event);
    }
    const bool latestFirst = period == QLatin1String(pastPeriod);
    // Only whole groups move here; the events inside them keep the order of arrival.
    std::stable_sort(days.begin(), days.end(), [latestFirst](const CalendarAgendaDay &left, const CalendarAgendaDay &right) {
        // This test must come first: an undated left side goes before nothing, not even itself,
        // which keeps the order strict. Past it, the left side is dated and goes before an undated
        // right side in both directions.
        if (!left.id)
            return false;
        if (!right.id)
            return true;
        return latestFirst ? *left.id > *right.id : *left.id < *right.id;
    });
    return days;
}

QString CalendarAgendaDay::title(const std::optional<QDateTime> &day, const QDate &today)
{
    if (!day)
        return localizedEnglishText("Other events");
    const QDate date = day->toLocalTime().date();
    // The year depends on the calendar year, not on distance: 1 January 2026 seen on 31 December
    // 2025 is "Tomorrow" and still shows its year.
    const QString dateText = CalendarDateFormats::formatted(
        *day, date.year() == today.year() ? QStringLiteral("EEEEMMMd") : QStringLiteral("yEEEEMMMd"));
    const char *relative = nullptr;
    // Counted in calendar dates, so 23:59 and 00:01 the next day are one day apart.
    const qint64 offset = today.daysTo(date);
    if (offset == 0)
        relative = "Today";
    else if (offset == 1)
        relative = "Tomorrow";
    else if (offset == -1)
        relative = "Yesterday";
    if (!relative)
        return dateText;
    return localizedEnglishText(relative) + QStringLiteral(" \u00b7 ") + dateText;
}

bool CalendarAgendaDay::showsAccounts(const QList<CalendarEvent> &events)
{
    QSet<QString> emails;
    for (const CalendarEvent &event : events) {
        if (event.accountEmail) {
            emails.insert(*event.accountEmail);
            // The second distinct address settles the answer, so the rest need not be read. Events
            // without an address are not counted.
            if (emails.size() > 1)
                return true;
        }
    }
    return false;
}

} // namespace quendel
