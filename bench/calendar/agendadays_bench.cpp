// Grouping 5,000 events of three months into agenda days with their titles, against a plain
// std::stable_sort of the same events by start, timed in turns. Both sides count the events they
// placed. The grouping aims to stay within 3 times the sort.

#include "calendar/calendaragendaday.h"
#include "../inturns.h"

#include <QDateTime>
#include <algorithm>

using namespace quendel;

namespace {

constexpr double firstDay = 1'772'730'000;

QList<CalendarEvent> threeMonthsOfEvents()
{
    QList<CalendarEvent> events;
    events.reserve(5000);
    for (int index = 0; index < 5000; ++index) {
        CalendarEvent event;
        event.id = QStringLiteral("event-%1").arg(index);
        event.title = QStringLiteral("Meeting %1").arg(index);
        // Spread over 91 days in a shuffled order; every 50th has no start.
        if (index % 50 != 0) {
            const qint64 slot = (qint64(index) * 7919) % (91 * 24 * 4);
            event.startAt = firstDay + double(slot) * 900;
            event.endAt = *event.startAt + 1800;
        }
        events.append(event);
    }
    return events;
}

qint64 groupWithTitles(const QList<CalendarEvent> &events, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    qint64 placed = 0;
    for (const CalendarAgendaDay &day : CalendarAgendaDay::group(events, QStringLiteral("upcoming"))) {
        placed += day.events.size();
        placed += CalendarAgendaDay::title(day.id, today).isEmpty() ? 1 : 0;
    }
    return placed;
}

qint64 plainSort(QList<CalendarEvent> events)
{
    std::stable_sort(events.begin(), events.end(), [](const CalendarEvent &left, const CalendarEvent &right) {
        return left.startAt.value_or(0) < right.startAt.value_or(0);
    });
    return events.size();
}

} // namespace

int main()
{
    const QList<CalendarEvent> events = threeMonthsOfEvents();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(qint64(firstDay), Qt::UTC);
    return bench::compareInTurns("Agenda days of 5,000 events over three months",
                                 {
                                     {"CalendarAgendaDay::group + title", [&] { return groupWithTitles(events, now); }},
                                     {"std::stable_sort by start", [&] { return plainSort(events); }, 3.0},
                                 },
                                 30);
}
