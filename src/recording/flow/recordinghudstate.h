#pragma once

#include <QMetaType>

namespace quendel {

/// What the recording HUD shows.
enum class RecordingHUDState {
    /// Nothing recorded; also after a cancel or a failed start.
    Idle,
    /// A segment is being captured.
    Recording,
    /// One or more segments exist, none is being captured.
    Paused,
    /// A send runs (finalize, convert, upload).
    Uploading,
    /// The last send succeeded.
    Done,
    /// The last send failed; the recording is kept for another send.
    Failed,
};

} // namespace quendel

Q_DECLARE_METATYPE(quendel::RecordingHUDState)
