#pragma once

#include <QStringList>
#include <QUrl>

namespace quendel {

/// Which checkout and billing-portal addresses may be opened: https to one of the allowed hosts,
/// compared as whole names, or http to a loopback host named among them (the stand-in's payment
/// pages).
class BillingLinkPolicy {
public:
    explicit BillingLinkPolicy(QStringList allowedHosts);

    /// The build's four hosts, or the comma-separated QUENDEL_BILLING_LINK_HOSTS when it is set.
    static BillingLinkPolicy fromEnvironment();

    const QStringList &allowedHosts() const { return m_allowedHosts; }
    bool allows(const QUrl &address) const;

private:
    QStringList m_allowedHosts;
};

} // namespace quendel
