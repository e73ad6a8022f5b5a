#pragma once

#include <QString>

namespace quendel {

/// What the export sheet's primary button depends on.
struct ExportSheetPhase {
    bool busy = false;
    bool hasSetupPage = false;
    bool hasResult = false;
    bool hasPendingExport = false;
    bool isBrowserDestination = false;
    bool isDelivering = false;
    /// The settings keys are known: the start-up work succeeded.
    bool hasKeys = false;

    /// "Continue in browser" while a setup page waits, "Preparing your export…" while busy,
    /// "Resume export" with an export under way, "Continue" or "Export" before one, and "Open
    /// document" or "Save file…" once there is a result.
    QString primaryTitle() const;
    /// Off while delivering; on while a setup page waits or with a result; off while busy; else on
    /// once the keys are known.
    bool canPerformPrimaryAction() const;
};

} // namespace quendel
