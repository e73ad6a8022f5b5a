#pragma once

#include "standin/democalendar.h"

namespace quendel::standin {

/// The past demo meeting "Sprint retrospective" with two demo transcripts linked to it.
inline constexpr const char *linkedDemoMeetingID = "demo-event-retro";

/// Serves GET calendar/events/{id} of `calendar` with the demo meeting's linked recordings (the
/// other meetings have none), each handler passed through `wrap` when given.
void installCalendarLinkedRecordingRoutes(StandinServer &server, std::shared_ptr<DemoCalendar> calendar,
                                          const HandlerWrap &wrap = {});

} // namespace quendel::standin
