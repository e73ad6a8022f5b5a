#pragma once

#include "api/models/speakeredit.h"

#include <QCoro/QCoroTask>
#include <functional>

namespace quendel {

/// Saves a speaker edit; returns once the service confirmed it. A failure with a server error of
/// status 202 means the edit was stored and awaits confirmation.
using SpeakerSave = std::function<QCoro::Task<void>(SpeakerEdit)>;

} // namespace quendel
