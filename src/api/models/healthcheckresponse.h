#pragma once

#include "api/json/jsonobject.h"

#include <QString>

namespace quendel {

/// The service's answer to the health check.
struct HealthcheckResponse {
    QString result;

    static HealthcheckResponse decode(const JsonObject &object);
};

} // namespace quendel
