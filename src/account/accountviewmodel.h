#pragma once

#include "api/models/healthcheckresponse.h"
#include "api/models/subscription.h"
#include "api/models/usage.h"
#include "api/models/userprofile.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// What the client knows about the signed-in account: the health check answer, the profile, the
/// subscription and the usage counters, with the loading flag and the two failure texts. One per
/// main window; the account button and popover only read it. Names and e-mail saved in the settings
/// reach the loaded user at once ("quendel.accountProfileDidChange"). Main thread.
class AccountViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString usageErrorMessage READ usageErrorMessageText NOTIFY usageErrorMessageChanged)
public:
    /// `client` must outlive the model.
    explicit AccountViewModel(APIClient &client, QObject *parent = nullptr);

    const std::optional<HealthcheckResponse> &healthcheck() const { return m_healthcheck; }
    const std::optional<UserProfile> &user() const { return m_user; }
    const std::optional<Subscription> &subscription() const { return m_subscription; }
    const std::optional<Usage> &usage() const { return m_usage; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &usageErrorMessage() const { return m_usageErrorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    QString usageErrorMessageText() const { return m_usageErrorMessage.value_or(QString()); }

    /// Loads the health check, the user and the subscription at once, then the usage. Returns at
    /// once while a load runs. Never throws: the outcome is in the published values and the log.
    /// A failed detail request keeps every earlier value and skips the usage.
    QCoro::Task<void> load();

signals:
    void healthcheckChanged();
    void userChanged();
    void subscriptionChanged();
    void usageChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void usageErrorMessageChanged();

private:
    void applySavedProfile(const QVariantMap &profile);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void setUsageErrorMessage(std::optional<QString> message);
    void setUsage(std::optional<Usage> usage);

    APIClient &m_client;
    std::optional<HealthcheckResponse> m_healthcheck;
    std::optional<UserProfile> m_user;
    std::optional<Subscription> m_subscription;
    std::optional<Usage> m_usage;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_usageErrorMessage;
};

} // namespace quendel
