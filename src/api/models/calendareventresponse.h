#pragma once

#include "api/models/calendarevent.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// A recording linked to a calendar event, identified by `uuid`.
struct CalendarLinkedRecording {
    QString uuid;
    std::optional<QString> title;
    std::optional<QString> workspaceUuid;

    bool operator==(const CalendarLinkedRecording &) const = default;

    static CalendarLinkedRecording decode(const JsonObject &object);
};

/// One calendar event with the recordings linked to it.
struct CalendarEventResponse {
    CalendarEvent event;
    /// Absent (missing or null) is told apart from an empty list.
    std::optional<QList<CalendarLinkedRecording>> recordings;

    static CalendarEventResponse decode(const JsonObject &object);
};

} // namespace quendel
