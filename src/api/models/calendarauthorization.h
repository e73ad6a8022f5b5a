#pragma once

#include "api/json/jsonobject.h"

#include <QUrl>

namespace quendel {

/// The answer to connecting a calendar account: the provider's consent page to open.
struct CalendarAuthorization {
    QUrl authorizationUrl;

    /// Fails without an "authorization_url" text that forms a URL.
    static CalendarAuthorization decode(const JsonObject &object);
};

} // namespace quendel
