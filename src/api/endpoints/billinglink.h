#pragma once

#include "api/endpoints/addressreading.h"
#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>

namespace quendel {

/// A checkout or billing-portal address to open in the browser (after the caller checked it).
struct BillingLink {
    QUrl url;

    static BillingLink decode(const JsonObject &object)
    {
        return {requiredAddress(object, "url")};
    }
};

} // namespace quendel
