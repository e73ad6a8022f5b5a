#pragma once

#include <QString>

namespace quendel {

/// One uploaded recording whose transcription is being followed, as the activity list shows it.
struct TranscriptionActivityItem {
    /// The upload id; unique in the list.
    QString id;
    QString title;
    /// The current status line, localized.
    QString message;
    /// A second line explaining the status, localized.
    QString detail;
    /// Polling reached a final state; only finished items can be dismissed.
    bool isFinished = false;
    /// The transcript exists.
    bool isReady = false;
    /// The status is an error or a refusal, or the last status check failed.
    bool hasError = false;
    /// The item is being announced (a notice runs, or an error is showing).
    bool isEmphasized = false;

    bool operator==(const TranscriptionActivityItem &) const = default;
};

} // namespace quendel
