#pragma once

#include "api/endpoints/calendarrecords.h"

#include <QUrl>
#include <optional>

namespace quendel {

/// The address that joins `event` at `now` (seconds since 1970): its meeting address, else its
/// calendar address, when the event is not all-day, has not ended, and the address is a web
/// address (http or https) with a host. None otherwise: other schemes could start any program.
std::optional<QUrl> joinableMeetingLink(const CalendarEvent &event, double now);

} // namespace quendel
