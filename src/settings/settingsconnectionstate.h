#pragma once

#include "settings/settingsstatusbadge.h"

namespace quendel {

/// Whether a sign-in method or calendar is linked: a green filled check mark, or a quiet minus.
class SettingsConnectionState : public SettingsStatusBadge {
    Q_OBJECT
public:
    SettingsConnectionState(QString text, bool isLinked, QWidget *parent = nullptr);
};

} // namespace quendel
