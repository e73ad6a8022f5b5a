#pragma once

#include "api/models/calendarevent.h"

#include <QList>
#include <optional>

namespace quendel {

/// One page of calendar events; one malformed event fails the page.
struct CalendarEventsResponse {
    QList<CalendarEvent> events;
    /// The offset of the next page; none when there is no next page.
    std::optional<qint64> nextOffset;

    static CalendarEventsResponse decode(const JsonObject &object);
};

} // namespace quendel
