#include "calendar/calendartoolbarevents.h"

#include "calendar/capture/calendardateformats.h"
#include "calendar/capture/calendareventwording.h"
#include "core/localizedtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quendel {

namespace {

bool isKnown(const std::optional<double> &seconds)
{
    return seconds && std::isfinite(*seconds);
}

} // namespace

QList<CalendarEvent> upcomingToolbarEvents(const QList<CalendarEvent> &events, const QDateTime &moment)
{
    const double now = double(moment.toMSecsSinceEpoch()) / 1000.0;
    QList<CalendarEvent> upcoming;
    for (const CalendarEvent &event : events) {
        if (event.endAt ? *event.endAt > now : event.startAt ? *event.startAt > now : true)
            upcoming.append(event);
    }
    sortToolbarEvents(upcoming);
    return upcoming;
}

void sortToolbarEvents(QList<CalendarEvent> &events)
{
    // A meeting without a resolved start counts as starting in the distant future.
    const auto startOf = [](const CalendarEvent &event) {
        const std::optional<QDateTime> start = resolvedStart(event);
        return start ? start->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    };
    std::stable_sort(events.begin(), events.end(), [&startOf](const CalendarEvent &left, const CalendarEvent &right) {
        const qint64 leftStart = startOf(left);
        const qint64 rightStart = startOf(right);
        return leftStart != rightStart ? leftStart < rightStart : left.id < right.id;
    });
}

QString toolbarEventTimeText(const CalendarEvent &event, const QDateTime &moment)
{
    QString text;
    if (event.allDay)
        text = localizedEnglishText("All day");
    else if (!isKnown(event.startAt))
        text = localizedEnglishText("Time unavailable");
    else
        text = CalendarDateFormats::shortTime(calendarInstant(*event.startAt));
    const std::optional<QDateTime> start = resolvedStart(event);
    if (!start || start->toLocalTime().date() == moment.toLocalTime().date())
        return text;
    return CalendarDateFormats::abbreviatedDate(*start) + QStringLiteral(" \u00b7 ") + text;
}

} // namespace quendel
