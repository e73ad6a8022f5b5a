/*
 * Chooses an event's joining address through a chain of early exits, where the first failed check
 * gives none.
 */
#include "notifications/meetinglink.h"

namespace quendel {

std::optional<QUrl> joinableMeetingLink(const CalendarEvent &event, double now)
{
    // The end itself counts as over: an event ending at 1000 has no link when `now` is 1000.
    if (event.allDay || !event.endAt || !(*event.endAt > now))
        return std::nullopt;
    // The calendar address stands in only for an absent meeting address, not for one that fails
    // the checks below.
    const std::optional<QUrl> &link = event.meetingUrl ? event.meetingUrl : event.calendarUrl;
    if (!link || !link->isValid())
        return std::nullopt;
    const QString scheme = link->scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return std::nullopt;
    if (link->host().isEmpty())
        return std::nullopt;
    return link;
}

} // namespace quendel
