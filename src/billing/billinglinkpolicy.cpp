/*
 * Decides whether a billing address may be opened. The constructor turns each configured entry
 * into a host and port and drops entries that are more than that; allows() then tests an address's
 * form, its scheme, and last its host and port against the list, refusing at the first test that
 * fails. An empty list therefore allows nothing.
 */
#include "billing/billinglinkpolicy.h"

#include <QHostAddress>

namespace quendel {

namespace {

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

} // namespace

BillingLinkPolicy::BillingLinkPolicy(QStringList allowedHosts)
{
    for (const QString &entry : allowedHosts) {
        // Read as an address's authority, so a host is compared as QUrl gives it (lower case).
        const QUrl origin(QStringLiteral("//") + entry.trimmed(), QUrl::StrictMode);
        // An entry with a path or user information is skipped, not cut down to its host. A missing
        // port is stored as -1.
        if (origin.isValid() && !origin.host().isEmpty() && origin.userInfo().isEmpty() && origin.path().isEmpty())
            m_allowed.append({origin.host(), origin.port()});
    }
}

BillingLinkPolicy BillingLinkPolicy::fromEnvironment()
{
    // A variable that is set replaces the build's list as a whole; the two are not merged.
    const QString configured = qEnvironmentVariableIsSet("QUENDEL_BILLING_LINK_HOSTS")
        ? qEnvironmentVariable("QUENDEL_BILLING_LINK_HOSTS")
        : QStringLiteral(QUENDEL_BUILD_BILLING_LINK_HOSTS);
    return BillingLinkPolicy(configured.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

bool BillingLinkPolicy::allows(const QUrl &address) const
{
    const QString scheme = address.scheme();
    const QString host = address.host();
    if (!address.isValid() || host.isEmpty() || address.authority(QUrl::FullyEncoded).contains(QLatin1Char('@')))
        return false;
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && QHostAddress(host).isLoopback()))
        return false;
    const int port = address.port(defaultPort(scheme));
    for (const Origin &origin : m_allowed) {
        // An entry without a port matches 443 for https and 80 for http; an entry "host:8443"
        // matches port 8443 alone.
        if (origin.host == host && port == (origin.port < 0 ? defaultPort(scheme) : origin.port))
            return true;
    }
    return false;
}

} // namespace quendel
