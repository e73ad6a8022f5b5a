#pragma once

#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QDateTime>
#include <QMutex>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The demo account's plan and this month's use, the one source of every answer that reports them
/// (the plans listing, "usage", "subscription"): 184 of 1,200 minutes and 12 of 500 AI actions on
/// the pro plan, renewing at the start of the month after `now` (UTC), so the demo never shows a
/// period that has passed.
struct DemoAccountPlan {
    static constexpr qint64 usedSeconds = 11040;
    static constexpr qint64 limitSeconds = 72000;
    static constexpr qint64 aiUsed = 12;
    static constexpr qint64 aiLimit = 500;

    /// Seconds since 1970 of the first day of the month after `now`, 00:00 UTC.
    static qint64 periodEnd(const QDateTime &now);
    /// The answer of GET "usage": the plain counters in whole minutes, with the seconds beside them.
    static nlohmann::json usage();
    /// The answer of GET "subscription".
    static nlohmann::json subscription(const QDateTime &now);
};

/// The demo account's plans and billing kept as state: the free, pro and team plans (the team plan
/// priced in three currencies), this month's usage (`DemoAccountPlan`) with two held-back
/// recordings, checkout and portal links to payment pages of this server, and a retry that moves a
/// held-back recording back into processing. Thread-safe.
class DemoBilling {
public:
    explicit DemoBilling(const QDateTime &now = QDateTime::currentDateTimeUtc());

    Reply plansReply() const;
    /// A link to "/payment/checkout" (with a plan) or "/payment/portal" on the host the request named.
    Reply linkReply(const RecordedRequest &request, bool checkout) const;
    Reply retryReply(const RecordedRequest &request);

    /// The plans listing as it stands.
    nlohmann::json snapshot() const;

private:
    mutable QMutex m_mutex;
    nlohmann::json m_snapshot;
};

/// Serves `billing`: the plans, the checkout and portal links and the retry of held-back
/// recordings (each through `wrap` when given), and the payment pages (open to anyone).
void installBillingRoutes(StandinServer &server, std::shared_ptr<DemoBilling> billing, const HandlerWrap &wrap = {});

} // namespace quendel::standin
