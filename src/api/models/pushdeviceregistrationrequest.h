#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// The body that registers this installation for push notifications.
struct PushDeviceRegistrationRequest {
    QString platform;
    QString bundleID;
    QString environment;
    QString deviceToken;
    std::optional<QString> appVersion;
    std::optional<QString> osVersion;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
