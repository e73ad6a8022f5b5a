#pragma once

#include "api/json/jsonobject.h"

#include <QUrl>

namespace quendel {

/// The checkout or billing-portal page to open in the browser (after the caller checked it).
struct BillingLink {
    QUrl url;

    /// Fails without a "url" text that forms a URL.
    static BillingLink decode(const JsonObject &object);
};

} // namespace quendel
