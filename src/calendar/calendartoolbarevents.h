#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The order and short time text of the meetings the toolbar's calendar button names. Pure: the
// moment is always passed in, never read from a clock.

namespace quendel {

/// The meetings of `events` that have not ended at `moment`, in toolbar order: one with an end is
/// kept while its end lies after the moment, one without an end while its start does, one without
/// either always.
QList<CalendarEvent> upcomingToolbarEvents(const QList<CalendarEvent> &events, const QDateTime &moment);

/// Sorts in place, stably: earliest resolved start first, meetings without one last; equal starts
/// by `id` (case-sensitive text order).
void sortToolbarEvents(QList<CalendarEvent> &events);

/// "All day", "Time unavailable" or the start's time; preceded by the abbreviated date and " · "
/// when the meeting does not start on the moment's local day.
QString toolbarEventTimeText(const CalendarEvent &event, const QDateTime &moment);

} // namespace quendel
