#pragma once

#include "api/json/jsonobject.h"

#include <QMap>
#include <QString>
#include <optional>

namespace quendel {

/// A scheduled change of the plan's terms.
struct BillingPendingChange {
    /// Seconds since 1970 (UTC).
    double effectiveAt = 0;

    bool operator==(const BillingPendingChange &) const = default;
};

/// The plan, billing state and this period's usage of the account or organization workspace.
/// Times are seconds since 1970 (UTC).
struct BillingStatus {
    QString plan;
    QString provider;
    /// "apple", "none", or any other value for the card billing provider.
    QString billingProvider;
    QString workspaceType;
    std::optional<QString> workspaceName;
    bool canManageBilling = false;
    bool canOpenBillingPortal = false;
    qint64 used = 0;
    qint64 limit = 0;
    qint64 aiUsed = 0;
    qint64 aiLimit = 0;
    double usagePeriodEnd = 0;
    double periodEnd = 0;
    /// 1 when the subscription ends at `periodEnd`; an integer on the wire, not a flag.
    qint64 cancelAtPeriodEnd = 0;
    qint64 seatQuantity = 0;
    qint64 requiredSeatQuantity = 0;
    QMap<QString, bool> features;
    QString currency;
    QString billingInterval;
    std::optional<BillingPendingChange> pendingChange;

    bool operator==(const BillingStatus &) const = default;

    static BillingStatus decode(const JsonObject &object);
};

} // namespace quendel
