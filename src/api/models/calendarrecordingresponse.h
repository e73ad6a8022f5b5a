#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The meeting a recording is linked to.
struct CalendarMeetingLink {
    std::optional<QString> id;
    QString title;
    /// Seconds since 1970 (UTC).
    std::optional<double> startAt;
    std::optional<double> endAt;

    bool operator==(const CalendarMeetingLink &) const = default;

    static CalendarMeetingLink decode(const JsonObject &object);
};

/// A recording's link to a meeting, as reading, linking and unlinking it answer.
struct CalendarRecordingResponse {
    /// None when the recording is not linked.
    std::optional<CalendarMeetingLink> meeting;
    bool canEdit = false;
    std::optional<double> recordedStartAt;
    std::optional<double> recordedEndAt;
    /// The recording's new title, when linking renamed it.
    std::optional<QString> renamedTitle;

    static CalendarRecordingResponse decode(const JsonObject &object);
};

} // namespace quendel
