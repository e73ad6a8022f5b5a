/*
 * Runs the billing requests as coroutines and publishes their outcome through properties. Each
 * operation leaves at once if its flag is set, raises the flag, clears the old error, awaits the
 * request, checks that the model still exists, stores the result or the error text, and lowers the
 * flag. Loading has a flag of its own, while links and retries share the busy flag and so exclude
 * each other. The setters emit only when a value changes.
 */
#include "billing/plansbillingmodel.h"

#include "api/apierror.h"
#include "api/endpoints/accountendpoints.h"
#include "api/endpoints/billingendpoints.h"
#include "api/endpoints/uploadendpoints.h"
#include "core/error.h"
#include "core/localizedtext.h"

#include <QPointer>

namespace quendel {

PlansBillingModel::PlansBillingModel(APIClient &api, BillingLinkPolicy linkPolicy, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_linkPolicy(std::move(linkPolicy))
{
}

QCoro::Task<void> PlansBillingModel::load()
{
    if (m_isLoading)
        co_return;
    // The model can be destroyed while the request is awaited. The pointer then reads null and the
    // coroutine ends without touching a member, which is why it is tested after each await, in the
    // catch block too.
    QPointer<PlansBillingModel> self(this);
    setLoading(true);
    setError(std::nullopt);
    try {
        auto request = fetchBillingPlans(m_api);
        BillingSnapshot snapshot = co_await std::move(request);
        if (!self)
            co_return;
        // Replaced only after a successful reply, so a failed refresh leaves the earlier snapshot
        // in place.
        m_snapshot = std::move(snapshot);
        Q_EMIT snapshotChanged();
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        if (const auto text = failureText(failure))
            setError(text);
    }
    // Reached after success and after a caught failure alike, so the flag cannot stay raised while
    // the model lives.
    setLoading(false);
}

// The arguments are taken by value, so they live in the coroutine's own frame and stay valid
// across the await.
QCoro::Task<std::optional<QUrl>> PlansBillingModel::openBilling(std::optional<QString> plan, QString currency, QString interval)
{
    if (m_isBusy)
        co_return std::nullopt;
    QPointer<PlansBillingModel> self(this);
    setBusy(true);
    setError(std::nullopt);
    std::optional<QUrl> link;
    try {
        auto request = createBillingLink(m_api, plan, currency, interval);
        const BillingLink reply = co_await std::move(request);
        if (!self)
            co_return std::nullopt;
        // A refused address is reported like an invalid reply, and `link` stays empty, so the
        // caller has nothing to open.
        if (m_linkPolicy.allows(reply.url))
            link = reply.url;
        else
            setError(APIError::invalidResponse().text());
    } catch (const std::exception &failure) {
        if (!self)
            co_return std::nullopt;
        if (const auto text = failureText(failure))
            setError(text);
    }
    setBusy(false);
    co_return link;
}

QCoro::Task<void> PlansBillingModel::retryRecording(QString id)
{
    if (m_isBusy)
        co_return;
    QPointer<PlansBillingModel> self(this);
    setBusy(true);
    setError(std::nullopt);
    try {
        auto request = retryUpload(m_api, id);
        co_await std::move(request);
        if (!self)
            co_return;
        setNotice(localizedEnglishText("Your saved recording is queued for transcription."));
        // load() catches its own request failures and shows them as the error, so the notice stays
        // even if the reload fails. When another load is already running it returns at once, and
        // the retry ends without waiting for that one.
        auto reload = load();
        co_await std::move(reload);
        if (!self)
            co_return;
    } catch (const std::exception &failure) {
        if (!self)
            co_return;
        if (const auto text = failureText(failure))
            setError(text);
    }
    setBusy(false);
}

void PlansBillingModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void PlansBillingModel::setBusy(bool busy)
{
    if (busy == m_isBusy)
        return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged();
}

void PlansBillingModel::setError(std::optional<QString> error)
{
    // Each operation clears the error first, so the same failure twice in a row still emits twice:
    // once for the clearing and once for the text.
    if (error == m_error)
        return;
    m_error = std::move(error);
    Q_EMIT errorChanged();
}

void PlansBillingModel::setNotice(std::optional<QString> notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::move(notice);
    Q_EMIT noticeChanged();
}

std::optional<QString> PlansBillingModel::failureText(const std::exception &failure)
{
    // Cancelled work gives no text, so the error stays cleared while the flag is still lowered.
    if (isCancellation(failure))
        return std::nullopt;
    return quendel::errorText(failure);
}

} // namespace quendel
