#pragma once

#include "api/json/jsonobject.h"

#include <QString>

namespace quendel {

/// The service's acknowledgement of a billing request; a reply without a "result" text fails.
struct BillingAcknowledgement {
    QString result;

    static BillingAcknowledgement decode(const JsonObject &object) { return {object.requiredString("result")}; }
};

} // namespace quendel
