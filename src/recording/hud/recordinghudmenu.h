#pragma once

#include "recording/flow/recordinghudstate.h"

#include <QList>
#include <QString>

namespace quendel {

/// One entry of the HUD's options menu.
struct RecordingHUDMenuItem {
    enum class Kind { Minimize, Pause, Resume, AlwaysOnTop, Separator, OpenApplication, Settings, CloseHUD, CancelRecording };
    Kind kind;
    bool isEnabled = true;

    QString title() const;
    QString symbol() const;
    bool operator==(const RecordingHUDMenuItem &) const = default;
};

/// The options menu's entries, in order, for a state: which are present and which enabled.
QList<RecordingHUDMenuItem> recordingHUDMenuItems(RecordingHUDState state, bool isBusy, bool isCloseConfirmationVisible);

} // namespace quendel
