#include "api/endpoints/accountendpoints.h"

#include "api/apiclient.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/settingsoauthunlinkrequest.h"

namespace quendel {

namespace {

// The billing link body: a map of texts whose keys travel as written.
struct BillingLinkRequest {
    std::optional<QString> plan;
    QString currency;
    QString interval;

    JsonObjectWriter toJson() const
    {
        JsonObjectWriter writer(KeyEncoding::Exact);
        writer.set("currency", currency).set("interval", interval).setIfPresent("plan", plan);
        return writer;
    }
};

template <typename T>
QCoro::Task<T> get(APIClient &client, const char *path, WorkspaceScope scope = WorkspaceScope::None)
{
    return client.request<T>(endpointRequest("GET", QString::fromLatin1(path), scope));
}

} // namespace

QCoro::Task<HealthcheckResponse> fetchHealthcheck(APIClient &client)
{
    return get<HealthcheckResponse>(client, "healthcheck");
}

QCoro::Task<UserProfile> fetchUser(APIClient &client)
{
    return get<UserProfile>(client, "user");
}

QCoro::Task<Subscription> fetchSubscription(APIClient &client)
{
    return get<Subscription>(client, "subscription");
}

QCoro::Task<Usage> fetchUsage(APIClient &client)
{
    return get<Usage>(client, "usage");
}

QCoro::Task<BillingLink> createBillingLink(APIClient &client, const std::optional<QString> &plan,
                                           const QString &currency, const QString &interval)
{
    const QString path = plan ? QStringLiteral("billing/checkout") : QStringLiteral("billing/portal");
    return client.request<BillingLink>(
        endpointRequest("POST", path, WorkspaceScope::TeamHeader, BillingLinkRequest{plan, currency, interval}));
}

QCoro::Task<SettingsResponse> fetchSettings(APIClient &client)
{
    return get<SettingsResponse>(client, "settings");
}

QCoro::Task<SettingsUpdateResponse> updateSettings(APIClient &client, const SettingsUpdateRequest &update)
{
    return client.request<SettingsUpdateResponse>(
        endpointRequest("POST", QStringLiteral("settings"), WorkspaceScope::None, update));
}

QCoro::Task<SettingsOAuthUnlinkResponse> unlinkOAuthProvider(APIClient &client, SettingsOAuthProvider provider)
{
    return client.request<SettingsOAuthUnlinkResponse>(endpointRequest(
        "POST", QStringLiteral("settings/oauth/unlink"), WorkspaceScope::None, SettingsOAuthUnlinkRequest{provider}));
}

} // namespace quendel
