/*
 * Answers the demo's billing requests from one JSON snapshot, loaded from a bundled resource and
 * overlaid with the fixed figures of the demo account plan. The plans route returns that snapshot,
 * and a retry removes an entry from its blocked recordings, so later plans replies no longer list
 * it. Both work under the same mutex. Checkout and portal requests change nothing: they return a
 * link to a static page registered here on the same server.
 */
#include "standin/demobilling.h"

#include "standin/demoroutes.h"

#include <QFile>

using json = nlohmann::json;

namespace quendel::standin {

// Moves to day 1 before adding the month, so the year rolls over by itself: 15 December 2024 gives
// 1 January 2025, 00:00 UTC, in Unix seconds.
qint64 DemoAccountPlan::periodEnd(const QDateTime &now)
{
    const QDate today = now.toUTC().date();
    return QDateTime(QDate(today.year(), today.month(), 1).addMonths(1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}

json DemoAccountPlan::usage()
{
    // The top-level voice figures are seconds divided by 60, while the nested "voice" object keeps
    // the raw seconds.
    return {{"plan", "pro"},
            {"used", usedSeconds / 60},
            {"limit", limitSeconds / 60},
            {"ai_used", aiUsed},
            {"ai_limit", aiLimit},
            {"voice", {{"used_seconds", usedSeconds}, {"limit_seconds", limitSeconds}}},
            {"ai", {{"used", aiUsed}, {"limit", aiLimit}}}};
}

json DemoAccountPlan::subscription(const QDateTime &now)
{
    return {{"plan", "pro"},          {"period_end", periodEnd(now)},       {"status", "active"},
            {"seat_quantity", 1},     {"required_seat_quantity", 1},         {"seat_sync_required", false},
            {"can_manage_billing", true}};
}

DemoBilling::DemoBilling(const QDateTime &now)
{
    QFile file(QStringLiteral(":/standin/fixtures/billing_plans.json"));
    if (file.open(QIODevice::ReadOnly))
        m_snapshot = json::parse(file.readAll().toStdString(), nullptr, false);
    // A failed parse yields a discarded value instead of throwing, so the type test must come
    // before the key lookup.
    if (!m_snapshot.is_object() || !m_snapshot["usage"].is_object())
        return;
    json &usage = m_snapshot["usage"];
    // Unlike DemoAccountPlan::usage(), these two voice figures stay in seconds.
    usage["used"] = DemoAccountPlan::usedSeconds;
    usage["limit"] = DemoAccountPlan::limitSeconds;
    usage["ai_used"] = DemoAccountPlan::aiUsed;
    usage["ai_limit"] = DemoAccountPlan::aiLimit;
    usage["period_end"] = DemoAccountPlan::periodEnd(now);
    usage["usage_period_end"] = DemoAccountPlan::periodEnd(now);
}

Reply DemoBilling::plansReply() const
{
    QMutexLocker lock(&m_mutex);
    return Reply::json(200, m_snapshot);
}

Reply DemoBilling::linkReply(const RecordedRequest &request, bool checkout) const
{
    const json body = request.jsonBody();
    // The null default makes a missing key fail the string test, just like a value of the wrong
    // type.
    if (!body.is_object() || !body.value("currency", json()).is_string() || !body.value("interval", json()).is_string())
        return Reply::json(400, {{"message", "Currency and interval are required."}});
    // Building on the request's Host header keeps the link on the address the client itself used.
    QByteArray address = "http://" + request.header("Host") + (checkout ? "/payment/checkout" : "/payment/portal");
    if (checkout) {
        if (!body.value("plan", json()).is_string())
            return Reply::json(400, {{"message", "A checkout needs a plan."}});
        // Encoding keeps a value from splitting the query: "a&b" becomes "a%26b".
        address += "?plan=" + QByteArray::fromStdString(body["plan"].get<std::string>()).toPercentEncoding()
            + "&currency=" + QByteArray::fromStdString(body["currency"].get<std::string>()).toPercentEncoding()
            + "&interval=" + QByteArray::fromStdString(body["interval"].get<std::string>()).toPercentEncoding();
    }
    return Reply::json(200, {{"url", address.toStdString()}});
}

Reply DemoBilling::retryReply(const RecordedRequest &request)
{
    const std::string id = request.pathParams.value(QStringLiteral("id")).toStdString();
    QMutexLocker lock(&m_mutex);
    json &held = m_snapshot["blocked_recordings"];
    for (auto it = held.begin(); it != held.end(); ++it)
        if (it->value("id", std::string()) == id) {
            // Erasing invalidates the iterator, so the loop must end here. Retrying the same id
            // again gets the 404 unless a duplicate entry remains.
            held.erase(it);
            return Reply::json(200, {{"result", "queued"}});
        }
    return Reply::json(404, {{"message", "This recording is not waiting for a retry."}});
}

json DemoBilling::snapshot() const
{
    // The copy is made while the lock is held, so callers can read it without locking.
    QMutexLocker lock(&m_mutex);
    return m_snapshot;
}

void installBillingRoutes(StandinServer &server, std::shared_ptr<DemoBilling> billing, const HandlerWrap &wrap)
{
    const auto serve = [&](const QByteArray &method, const QByteArray &pattern, StandinServer::Handler handler) {
        // Each handler below holds its own shared pointer, which keeps the billing state alive
        // after this function returns.
        serveWrapped(server, wrap, method, pattern, std::move(handler));
    };
    serve("GET", "/v1/billing/plans", [billing](const RecordedRequest &) { return billing->plansReply(); });
    serve("POST", "/v1/billing/checkout", [billing](const RecordedRequest &r) { return billing->linkReply(r, true); });
    serve("POST", "/v1/billing/portal", [billing](const RecordedRequest &r) { return billing->linkReply(r, false); });
    serve("POST", "/v1/uploads/{id}/retry", [billing](const RecordedRequest &r) { return billing->retryReply(r); });
    // The payment pages are registered directly, so `wrap` does not apply to them.
    server.on("GET", "/payment/checkout", Reply::html(200, "<!doctype html><title>Checkout</title><h1>Demo checkout</h1>"
                                                           "<p>No payment is taken in the demo.</p>"));
    server.on("GET", "/payment/portal", Reply::html(200, "<!doctype html><title>Billing portal</title>"
                                                         "<h1>Demo billing portal</h1>"));
}

} // namespace quendel::standin
