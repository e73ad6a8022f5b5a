#pragma once

#include "api/endpoints/billinglink.h"
#include "api/models/healthcheckresponse.h"
#include "api/models/settingsoauthprovider.h"
#include "api/models/settingsoauthunlinkresponse.h"
#include "api/models/settingsresponse.h"
#include "api/models/settingsupdaterequest.h"
#include "api/models/settingsupdateresponse.h"
#include "api/models/subscription.h"
#include "api/models/usage.h"
#include "api/models/userprofile.h"
#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

// Account, billing and settings operations. Only the billing link speaks for the selected team
// workspace; the others never send a workspace header.

QCoro::Task<HealthcheckResponse> fetchHealthcheck(APIClient &client,
                                                  const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<UserProfile> fetchUser(APIClient &client,
                                   const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<Subscription> fetchSubscription(APIClient &client,
                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<Usage> fetchUsage(APIClient &client, const std::optional<CancellationToken> &cancellation = std::nullopt);
/// POST billing/checkout with the plan (any text, "" included), or billing/portal without one;
/// the body holds currency, interval and, only with a plan, plan.
QCoro::Task<BillingLink> createBillingLink(APIClient &client, const std::optional<QString> &plan,
                                           const QString &currency, const QString &interval,
                                           const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SettingsResponse> fetchSettings(APIClient &client,
                                            const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SettingsUpdateResponse> updateSettings(APIClient &client, const SettingsUpdateRequest &update,
                                                   const std::optional<CancellationToken> &cancellation = std::nullopt);
QCoro::Task<SettingsOAuthUnlinkResponse> unlinkOAuthProvider(APIClient &client, SettingsOAuthProvider provider,
                                                             const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
