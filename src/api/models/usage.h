#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The allowances the service may send in the nested "limits" object of the usage reply. A member that
/// cannot be read as an integer is absent; it never fails the reply.
struct UsageLimits {
    std::optional<qint64> voiceSeconds;
    std::optional<qint64> voiceMinutes;
    std::optional<qint64> aiUnits;

    bool operator==(const UsageLimits &) const = default;

    static UsageLimits decode(const JsonObject &object);
};

/// What the account used of its voice and AI allowances in the current period.
struct Usage {
    std::optional<QString> plan;
    qint64 used = 0;
    qint64 limit = 0;
    qint64 aiUsed = 0;
    qint64 aiLimit = 0;
    std::optional<UsageLimits> limits;

    bool operator==(const Usage &) const = default;

    /// Fails only when "limits" is present and not an object.
    static Usage decode(const JsonObject &object);
};

} // namespace quendel
