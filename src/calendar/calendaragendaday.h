#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One day of the agenda: the start of the day in the current time zone (none for the events
/// without a start) and its events in the agenda's order.
struct CalendarAgendaDay {
    std::optional<QDateTime> id;
    QList<CalendarEvent> events;

    static constexpr const char *pastPeriod = "past";

    /// The day groups of `events` in display order: days ascending, or descending when `period`
    /// is "past"; the undated group last. Within a day the events keep their order.
    static QList<CalendarAgendaDay> group(const QList<CalendarEvent> &events, const QString &period);

    /// "Other events" without a day; otherwise the wide weekday, abbreviated month and day (with
    /// the year when it is not the year of `today`), in the current locale, after "Today · ",
    /// "Tomorrow · " or "Yesterday · " where one applies.
    static QString title(const std::optional<QDateTime> &day, const QDate &today);

    /// Whether the events carry more than one distinct account e-mail (an empty one counts).
    static bool showsAccounts(const QList<CalendarEvent> &events);
};

} // namespace quendel
