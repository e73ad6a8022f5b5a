#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The calendar part of a recording upload: the linked meeting and when the recording ran.
struct CalendarCapturePayload {
    std::optional<QString> calendarEventId;
    /// Whole seconds since 1970.
    std::optional<qint64> recordedStartAt;
    std::optional<qint64> recordedEndAt;
};

} // namespace quendel
