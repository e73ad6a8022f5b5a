#pragma once

#include "api/models/billingplan.h"
#include "api/models/billingstatus.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// A recording whose audio the service keeps but does not process until the allowance permits.
struct BillingRecording {
    QString id;
    QString title;
    std::optional<QString> reason;

    bool operator==(const BillingRecording &) const = default;

    static BillingRecording decode(const JsonObject &object);
};

/// The plans listing: the plans to compare, the current billing state and the held-back recordings.
/// Strict: every member but the optional ones must be present with its JSON type.
struct BillingSnapshot {
    QList<BillingPlan> plans;
    BillingStatus usage;
    QString accountUuid;
    QString workspaceUuid;
    QList<BillingRecording> blockedRecordings;

    static BillingSnapshot decode(const JsonObject &object);
};

} // namespace quendel
