#include "billing/billinglinkpolicy.h"

#include <QHostAddress>

namespace quendel {

BillingLinkPolicy::BillingLinkPolicy(QStringList allowedHosts)
    : m_allowedHosts(std::move(allowedHosts))
{
}

BillingLinkPolicy BillingLinkPolicy::fromEnvironment()
{
    const QString configured = qEnvironmentVariableIsSet("QUENDEL_BILLING_LINK_HOSTS")
        ? qEnvironmentVariable("QUENDEL_BILLING_LINK_HOSTS")
        : QStringLiteral(QUENDEL_BUILD_BILLING_LINK_HOSTS);
    QStringList hosts;
    for (const QString &host : configured.split(QLatin1Char(','), Qt::SkipEmptyParts))
        hosts.append(host.trimmed());
    return BillingLinkPolicy(hosts);
}

bool BillingLinkPolicy::allows(const QUrl &address) const
{
    const QString host = address.host();
    if (!address.isValid() || host.isEmpty() || !m_allowedHosts.contains(host))
        return false;
    if (address.scheme() == QLatin1String("https"))
        return true;
    return address.scheme() == QLatin1String("http") && QHostAddress(host).isLoopback();
}

} // namespace quendel
