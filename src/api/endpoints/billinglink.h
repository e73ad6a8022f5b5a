#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>

namespace quendel {

/// A checkout or billing-portal address to open in the browser (after the caller checked it).
struct BillingLink {
    QUrl url;

    static BillingLink decode(const JsonObject &object)
    {
        const QString text = object.requiredString("url");
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            object.fail("url", QStringLiteral("Invalid URL string."));
        return {url};
    }
};

} // namespace quendel
