/*
 * Each operation here turns its arguments into one request through endpointRequest and hands it to
 * the client, naming the record that the reply is decoded into. Plain reads share the get helper,
 * and operations with a body pass a value that has toJson. None of these functions is a coroutine:
 * they build the request during the call and return the client's own task.
 */
#include "api/endpoints/accountendpoints.h"

#include "api/apiclient.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/settingsoauthunlinkrequest.h"

namespace quendel {

namespace {

// The billing link body: a map of texts whose keys travel as written.
struct BillingLinkRequest {
    // No plan leaves the key out of the body, whereas an empty text is still sent.
    std::optional<QString> plan;
    QString currency;
    QString interval;

    JsonObjectWriter toJson() const
    {
        // Exact encoding is chosen so the writer leaves these keys as spelled here.
        JsonObjectWriter writer(KeyEncoding::Exact);
        writer.set("currency", currency).set("interval", interval).setIfPresent("plan", plan);
        return writer;
    }
};

// For reads without body, query or workspace header; the path is a fixed Latin-1 literal, so it
// needs no pathSegment.
template <typename T>
QCoro::Task<T> get(APIClient &client, const char *path, const std::optional<CancellationToken> &cancellation)
{
    return client.request<T>(endpointRequest("GET", QString::fromLatin1(path), WorkspaceScope::None, cancellation));
}

} // namespace

QCoro::Task<HealthcheckResponse> fetchHealthcheck(APIClient &client,
                                                  const std::optional<CancellationToken> &cancellation)
{
    return get<HealthcheckResponse>(client, "healthcheck", cancellation);
}

QCoro::Task<UserProfile> fetchUser(APIClient &client, const std::optional<CancellationToken> &cancellation)
{
    return get<UserProfile>(client, "user", cancellation);
}

QCoro::Task<Subscription> fetchSubscription(APIClient &client, const std::optional<CancellationToken> &cancellation)
{
    return get<Subscription>(client, "subscription", cancellation);
}

QCoro::Task<Usage> fetchUsage(APIClient &client, const std::optional<CancellationToken> &cancellation)
{
    return get<Usage>(client, "usage", cancellation);
}

QCoro::Task<BillingLink> createBillingLink(APIClient &client, const std::optional<QString> &plan,
                                           const QString &currency, const QString &interval,
                                           const std::optional<CancellationToken> &cancellation)
{
    // Presence of the plan, not its content, picks the path. The same optional fills the body, so
    // path and body cannot disagree: "" goes to billing/checkout with plan "", none goes to
    // billing/portal without the key.
    const QString path = plan ? QStringLiteral("billing/checkout") : QStringLiteral("billing/portal");
    return client.request<BillingLink>(
        endpointRequest("POST", path, WorkspaceScope::TeamHeader, BillingLinkRequest{plan, currency, interval}, cancellation));
}

QCoro::Task<SettingsResponse> fetchSettings(APIClient &client, const std::optional<CancellationToken> &cancellation)
{
    return get<SettingsResponse>(client, "settings", cancellation);
}

QCoro::Task<SettingsUpdateResponse> updateSettings(APIClient &client, const SettingsUpdateRequest &update,
                                                   const std::optional<CancellationToken> &cancellation)
{
    // The caller's update is the body itself; which settings it carries is decided by its own
    // toJson.
    return client.request<SettingsUpdateResponse>(
        endpointRequest("POST", QStringLiteral("settings"), WorkspaceScope::None, update, cancellation));
}

QCoro::Task<SettingsOAuthUnlinkResponse> unlinkOAuthProvider(APIClient &client, SettingsOAuthProvider provider,
                                                             const std::optional<CancellationToken> &cancellation)
{
    return client.request<SettingsOAuthUnlinkResponse>(endpointRequest(
        "POST", QStringLiteral("settings/oauth/unlink"), WorkspaceScope::None, SettingsOAuthUnlinkRequest{provider}, cancellation));
}

} // namespace quendel
