#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The signed-in account's plan and the end of its current billing period.
struct Subscription {
    QString plan;
    /// Seconds since 1970 (UTC).
    std::optional<double> periodEnd;

    static Subscription decode(const JsonObject &object);
};

} // namespace quendel
