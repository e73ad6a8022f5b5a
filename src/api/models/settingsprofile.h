#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The user's profile as the settings report it. Never fails: unusable values take the defaults.
struct SettingsProfile {
    std::optional<QString> email;
    QString firstName;
    QString lastName;
    std::optional<QUrl> photoUrl;

    bool operator==(const SettingsProfile &) const = default;

    static SettingsProfile decode(const JsonObject &object);
};

} // namespace quendel
