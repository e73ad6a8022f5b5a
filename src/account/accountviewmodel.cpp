/*
 * Loads the account's data in two stages and publishes it through change signals. load() first
 * awaits three overlapping detail requests and publishes them only if all succeed, then fetches
 * the usage, whose failure is reported separately. Between loads, a profile-change notification
 * can patch the loaded user. Since the model may be destroyed while a request is pending, load()
 * checks a guarded pointer before it touches members again.
 */
#include "account/accountviewmodel.h"

#include "account/viewhelpers.h"
#include "api/apiclient.h"
#include "api/endpoints/accountendpoints.h"
#include "core/applog.h"
#include "core/cancellationtoken.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"

#include <QPointer>
#include <exception>

namespace quendel {

namespace {

const QString category = QStringLiteral("account");

/// Waits for a request whose result no longer matters; its failure, cancellation included, is dropped.
template <typename T>
QCoro::Task<void> drain(QCoro::Task<T> &task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

AccountViewModel::AccountViewModel(APIClient &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    connect(&NotificationHub::instance(), &NotificationHub::notified, this,
            [this](const QString &name, const QVariantMap &profile) {
                // The hub's signal carries the notification's name, so other notifications have to
                // be filtered out here.
                if (name == Notifications::accountProfileDidChange)
                    applySavedProfile(profile);
            });
}

void AccountViewModel::applySavedProfile(const QVariantMap &profile)
{
    // Without a loaded user there is nothing to patch, and a partial profile is not turned into
    // one.
    if (!m_user)
        return;
    UserProfile user = *m_user;
    // A name missing from the map becomes empty and so clears the old one, while a missing or
    // empty e-mail keeps the loaded address.
    user.firstName = profile.value(QStringLiteral("firstName")).toString();
    user.lastName = profile.value(QStringLiteral("lastName")).toString();
    const QString email = profile.value(QStringLiteral("email")).toString();
    if (!email.isEmpty())
        user.email = email;
    if (user == *m_user)
        return;
    m_user = user;
    Q_EMIT userChanged();
}

QCoro::Task<void> AccountViewModel::load()
{
    if (m_isLoading)
        co_return;
    setLoading(true);
    setErrorMessage(std::nullopt);
    setUsageErrorMessage(std::nullopt);

    const QPointer<AccountViewModel> self(this);
    // The three detail requests run at the same time; the first failure in the order health check,
    // user, subscription ends the others.
    const CancellationToken details;
    // A QCoro task starts running when its function is called, so the requests overlap although
    // they are awaited one after another below.
    auto healthTask = fetchHealthcheck(m_client, details);
    auto userTask = fetchUser(m_client, details);
    auto subscriptionTask = fetchSubscription(m_client, details);
    std::optional<HealthcheckResponse> health;
    std::optional<UserProfile> user;
    std::optional<Subscription> subscription;
    // The exception is kept rather than handled in place because C++ forbids co_await inside a
    // catch block, and the remaining tasks still have to be awaited.
    std::exception_ptr failure;
    try {
        health = co_await std::move(healthTask);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            user = co_await std::move(userTask);
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        // The remaining requests are cancelled but still awaited, so none outlives this call. If
        // the health check succeeds and the user request fails, the user's exception is the one
        // reported and the subscription is drained below.
        details.cancel();
        co_await drain(userTask);
    }
    if (!failure) {
        try {
            subscription = co_await std::move(subscriptionTask);
        } catch (...) {
            failure = std::current_exception();
        }
    } else {
        details.cancel();
        co_await drain(subscriptionTask);
    }
    if (!self)
        co_return;

    if (failure) {
        const QString description = failureDescription(failure);
        setErrorMessage(localizedText(QStringLiteral("account.error.load_failed"),
                                      QStringLiteral("Unable to load account details.")));
        log(QLatin1String("Failed to load account details: ") + description, AppLogLevel::Error, category);
        setLoading(false);
        co_return;
    }

    // Reached only when all three requests succeeded. Each signal follows its own assignment, so a
    // healthcheckChanged handler still sees the earlier user and subscription.
    m_healthcheck = std::move(health);
    emit healthcheckChanged();
    m_user = std::move(user);
    emit userChanged();
    m_subscription = std::move(subscription);
    emit subscriptionChanged();

    std::optional<Usage> usage;
    std::exception_ptr usageFailure;
    try {
        usage = co_await fetchUsage(m_client);
    } catch (...) {
        usageFailure = std::current_exception();
    }
    if (!self)
        co_return;
    if (usageFailure) {
        // Unlike a failed detail request, a failed usage request clears the old value, so outdated
        // counters are not shown beside the message.
        setUsage(std::nullopt);
        setUsageErrorMessage(localizedText(QStringLiteral("account.usage.unavailable"), QStringLiteral("Usage unavailable")));
        log(QLatin1String("Failed to load usage: ") + failureDescription(usageFailure), AppLogLevel::Warning, category);
    } else {
        setUsage(std::move(usage));
    }
    // Cleared last: whoever reacts to the end of loading finds the usage or its error text already
    // in place.
    setLoading(false);
}

void AccountViewModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void AccountViewModel::setErrorMessage(std::optional<QString> message)
{
    // No text and an empty text count as different values, so changing from one to the other still
    // emits.
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

void AccountViewModel::setUsageErrorMessage(std::optional<QString> message)
{
    if (m_usageErrorMessage == message)
        return;
    m_usageErrorMessage = std::move(message);
    emit usageErrorMessageChanged();
}

void AccountViewModel::setUsage(std::optional<Usage> usage)
{
    if (m_usage == usage)
        return;
    m_usage = std::move(usage);
    emit usageChanged();
}

} // namespace quendel
