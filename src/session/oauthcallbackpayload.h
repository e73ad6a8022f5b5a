#pragma once

#include <QMap>
#include <QString>

namespace quendel {

/// The query of the browser's redirect to the loopback listener, percent-decoded.
struct OAuthCallbackPayload {
    QMap<QString, QString> queryItems;
};

} // namespace quendel
