#pragma once

namespace quendel {

/// The user's choice between the plain transcript and speaker rows.
enum class TranscriptDisplayModePreference { automatic, transcript, utterances };

} // namespace quendel
