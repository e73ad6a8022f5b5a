#pragma once

#include "api/models/speakeredit.h"

#include <QString>

namespace quendel {

/// A speaker edit while the service's job applies it; `completed` turns true once a poll reports it.
struct PendingSpeakerEdit {
    QString jobID;
    SpeakerEdit edit;
    bool completed = false;
};

} // namespace quendel
