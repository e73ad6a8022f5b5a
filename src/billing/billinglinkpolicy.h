#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace quendel {

/// Which checkout and billing-portal addresses may be opened: https to one of the allowed hosts,
/// compared as whole names, or http to a loopback host named among them (the stand-in's payment
/// pages). An allowed entry is "host" or "host:port": without a port only the scheme's default
/// port is allowed. An address with user information ("https://allowed.example@evil.example") is
/// refused whatever its host.
class BillingLinkPolicy {
public:
    explicit BillingLinkPolicy(QStringList allowedHosts);

    /// The build's four hosts, or the comma-separated QUENDEL_BILLING_LINK_HOSTS when it is set.
    static BillingLinkPolicy fromEnvironment();

    bool allows(const QUrl &address) const;

private:
    struct Origin {
        QString host;
        int port = -1;
    };

    QList<Origin> m_allowed;
};

} // namespace quendel
