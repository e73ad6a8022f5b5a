#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// One attendee of a calendar event.
struct CalendarParticipant {
    QString name;
    /// The attendee's answer as the provider words it ("declined" marks a declined invitation).
    std::optional<QString> responseStatus;
    bool isSelf = false;

    bool operator==(const CalendarParticipant &) const = default;

    static CalendarParticipant decode(const JsonObject &object);
};

/// One event of a connected calendar, identified by `id` and compared on every field. Strict: a
/// missing required field, a value of the wrong JSON type or an unreadable address fails the event.
struct CalendarEvent {
    QString id;
    QString title;
    /// Seconds since 1970 (UTC).
    std::optional<double> startAt;
    std::optional<double> endAt;
    bool allDay = false;
    /// The first day of an all-day event, "YYYY-MM-DD" as the service writes it.
    std::optional<QString> startDate;
    std::optional<QString> accountEmail;
    std::optional<QString> location;
    std::optional<QUrl> meetingUrl;
    std::optional<QUrl> calendarUrl;
    bool eligibleForReminder = false;
    std::optional<bool> isSolo;
    QList<CalendarParticipant> participants;

    bool operator==(const CalendarEvent &) const = default;

    static CalendarEvent decode(const JsonObject &object);
};

} // namespace quendel
