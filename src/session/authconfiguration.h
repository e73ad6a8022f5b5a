#pragma once

#include <QString>
#include <QUrl>

namespace quendel {

struct ServiceHosts;

/// The OAuth client settings, fixed once the application has built them.
struct AuthConfiguration {
    QString clientId;
    QUrl authorizeURL;
    QUrl tokenURL;
    QString redirectHost = QStringLiteral("127.0.0.1");
    QString redirectPath = QStringLiteral("/oauth-callback");
    QString scope = QStringLiteral("basic");
    /// Longest wait for the browser's redirect, in seconds; 0 or less waits without limit.
    double loginTimeout = 720;
    /// Where the loopback page sends the browser after a redirect.
    QUrl landingURL;

    /// The application's values: the build's hosts with any environment overrides.
    static AuthConfiguration fromServiceHosts(const ServiceHosts &hosts);

    /// "http://" + host + ":" + port + path, e.g. http://127.0.0.1:49152/oauth-callback.
    QUrl redirectURL(quint16 port) const;
};

} // namespace quendel
