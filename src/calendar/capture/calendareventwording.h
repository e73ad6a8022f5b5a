#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QDateTime>
#include <QString>
#include <optional>

// How every calendar surface words an event, in the current locale and time zone.

namespace quendel {

/// Where the event begins on a calendar: the local start of the day of an all-day event's
/// "start_date" (read leniently: 2026-13-01 is 1 January 2027), else `startAt`, else none.
std::optional<QDateTime> resolvedStart(const CalendarEvent &event);

/// "All day", "Time unavailable", or the start's time and the end's (with its date when it falls
/// on another day) joined by an en dash; an end not after the start is left out.
QString timeRangeText(const CalendarEvent &event);

/// The abbreviated date of `resolvedStart`, " · " and `timeRangeText`; the range alone without a start.
QString dateAndTimeText(const CalendarEvent &event);

/// Seconds since 1970 as an instant.
QDateTime calendarInstant(double seconds);

} // namespace quendel
