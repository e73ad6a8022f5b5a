#include "session/authconfiguration.h"

#include "core/servicehosts.h"

namespace quendel {

AuthConfiguration AuthConfiguration::fromServiceHosts(const ServiceHosts &hosts)
{
    AuthConfiguration configuration;
    configuration.clientId = hosts.oauthClientId;
    configuration.authorizeURL = ServiceHosts::join(hosts.webHost, QStringLiteral("/oauth-app/"));
    configuration.tokenURL = ServiceHosts::join(hosts.apiHost, QStringLiteral("/v1/oauth/token"));
    configuration.landingURL = ServiceHosts::join(hosts.webHost, QStringLiteral("/auth-success"));
    return configuration;
}

QUrl AuthConfiguration::redirectURL(quint16 port) const
{
    return QUrl(QStringLiteral("http://%1:%2%3").arg(redirectHost, QString::number(port), redirectPath), QUrl::StrictMode);
}

} // namespace quendel
