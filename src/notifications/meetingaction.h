#pragma once

namespace quendel {

/// What the answer to a meeting prompt asks for: record the meeting, join it in the browser, or
/// show the recording panel (a click on the prompt itself).
enum class MeetingAction { Record, Join, Show };

} // namespace quendel
