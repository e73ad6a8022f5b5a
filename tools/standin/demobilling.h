#pragma once

#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QMutex>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The demo account's plans and billing kept as state: the free, pro and team plans (the team plan
/// priced in three currencies), this month's usage with two held-back recordings, checkout and
/// portal links to payment pages of this server, and a retry that moves a held-back recording back
/// into processing. Thread-safe.
class DemoBilling {
public:
    DemoBilling();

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
