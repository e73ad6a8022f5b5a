/*
 * Runs device registration as coroutines on top of two events from the push transport: a token
 * arrived, or asking for one failed. A run checks the calendar connections and the notification
 * permission, then either sends the known token or asks the transport for one and ends; the
 * arriving token starts another run, which sends it. `m_generation` counts sessions, and
 * `unregisterDevice` raises it so that coroutines still waiting find their number outdated and
 * stop. `m_running` and its serial keep runs from overlapping within a session.
 */
#include "notifications/pushregistration.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/calendarendpoints.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/emptyresponse.h"
#include "core/applog.h"
#include "core/error.h"
#include "notifications/pushregistrationpayload.h"
#include "platform/notifications/desktopnotificationcenter.h"
#include "platform/notifications/pushtransport.h"

#include <QCoro/QCoroSignal>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace quendel {

namespace {

const QString category = QStringLiteral("push");

} // namespace

PushRegistration::PushRegistration(APIClient &client, PushTransport &transport, DesktopNotificationCenter &center,
                                   Clock &clock, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_transport(transport)
    , m_center(center)
    , m_clock(clock)
{
    connect(&m_transport, &PushTransport::deviceTokenReceived, this, &PushRegistration::didRegisterDeviceToken);
    connect(&m_transport, &PushTransport::registrationFailed, this, &PushRegistration::didFailToRegister);
}

void PushRegistration::setIsAuthenticated(std::function<bool()> isAuthenticated)
{
    m_isAuthenticated = std::move(isAuthenticated);
}

void PushRegistration::refreshRegistration()
{
    if (!isAuthenticated() || m_running)
        return;
    // The serial identifies this run, so that a coroutine finishing late can tell its own entry in
    // `m_running` from a newer one.
    m_running = Run{CancellationToken(), m_nextSerial++};
    // Generation, token and serial are passed by value: the coroutine keeps the values it began
    // with even after `m_running` is reset or replaced.
    runRegistration(m_generation, m_running->cancellation, m_running->serial);
}

QCoro::Task<void> PushRegistration::runRegistration(int generation, CancellationToken cancellation, quint64 serial)
{
    QPointer<PushRegistration> self(this);
    // With waits of 0, 5, 30 and 120 seconds there are at most four attempts, and the last begins
    // no sooner than 155 seconds after the run started. An attempt that returns normally ends the
    // loop early, whether or not it registered anything.
    for (const int delay : attemptDelays) {
        bool failed = false;
        QString failure;
        try {
            if (delay > 0) {
                auto waiting = m_clock.sleep(std::chrono::seconds(delay), cancellation);
                co_await std::move(waiting);
            }
            // Sign-in is asked again after each wait, since the session can end during it.
            if (!self || cancellation.isCancelled() || !isCurrent(generation))
                break;
            auto attempting = attempt(generation, cancellation);
            co_await std::move(attempting);
        } catch (const std::exception &error) {
            // A cancellation leaves `failed` false, so the check below ends the loop without a
            // warning or another attempt.
            if (!isCancellation(error)) {
                failed = true;
                failure = errorText(error);
            }
        }
        // Work of a session that has ended, or a run cut short, ends quietly.
        if (!failed || !self || cancellation.isCancelled() || m_generation != generation)
            break;
        log(QStringLiteral("Meeting push registration failed; retrying: ") + failure, AppLogLevel::Warning, category);
    }
    if (!self)
        co_return;
    // Only the run's own entry is cleared. If a sign-out and a new sign-in happened meanwhile,
    // `m_running` belongs to the newer run and must stay.
    if (m_generation == generation && m_running && m_running->serial == serial)
        m_running.reset();
    // Emitted after the entry is cleared, because `refreshAfterRun` wakes on this signal and looks
    // at `m_running` to decide whether to go on.
    Q_EMIT registrationEnded();
}

QCoro::Task<void> PushRegistration::attempt(int generation, CancellationToken cancellation)
{
    // The object may be destroyed at any suspension point, so `self` is tested after an await
    // before a member is touched.
    QPointer<PushRegistration> self(this);
    auto fetching = fetchCalendarConnections(m_client);
    const CalendarConnections connections = co_await std::move(fetching);
    if (!self || cancellation.isCancelled() || !isCurrent(generation))
        co_return;
    // One account of any health is enough.
    if (connections.accounts.isEmpty() || !connections.preferences.remindersEnabled)
        co_return;
    // Asked only after the calendar and reminder checks, so a user who would get no prompts causes
    // no authorization request.
    auto asking = m_center.requestAuthorization();
    const bool granted = co_await std::move(asking);
    if (!self)
        co_return;
    if (!granted) {
        log(QStringLiteral("Meeting alerts cannot be shown: no desktop notification service is running."),
            AppLogLevel::Warning, category);
        co_return;
    }
    if (cancellation.isCancelled() || !isCurrent(generation))
        co_return;
    // On the first run there is no token yet, so the transport is asked below;
    // `didRegisterDeviceToken` then starts a second run that takes this branch.
    if (m_deviceToken) {
        auto registering = registerDevice(cancellation);
        co_await std::move(registering);
        co_return;
    }
    // The token arrives later through the transport, which runs the registration again.
    m_transport.registerForRemoteNotifications();
}

QCoro::Task<void> PushRegistration::registerDevice(CancellationToken cancellation)
{
    // A missing token becomes an empty string, for which the payload is empty, so nothing is sent.
    const std::optional<PushDeviceRegistrationRequest> payload = pushRegistrationPayload(m_deviceToken.value_or(QString()));
    if (!payload || !isAuthenticated() || cancellation.isCancelled())
        co_return;
    APIRequest request = endpointRequest("POST", QStringLiteral("push/register"), WorkspaceScope::None,
                                         *payload);
    // Shares the run's cancellation with the request, so cancelling at sign-out also reaches a
    // request already handed to the client.
    request.cancellation = cancellation;
    auto sending = m_client.request<EmptyResponse>(std::move(request));
    co_await std::move(sending);
    log(QStringLiteral("Registered push device token for ") + payload->bundleID + QStringLiteral(" (")
            + payload->environment + QStringLiteral(")."),
        AppLogLevel::Info, category);
}

void PushRegistration::didRegisterDeviceToken(const QByteArray &token)
{
    m_deviceToken = deviceTokenHex(token);
    // A token ends the series of transport failures; the next failure starts again with the 5
    // second wait.
    m_transportFailures = 0;
    m_transportRetry.renew();
    std::optional<quint64> running;
    if (m_running)
        running = m_running->serial;
    // Passes the serial of the run under way, or none. That run may already have gone past its
    // token check or sent the previous token, so it cannot be relied on to send this one.
    refreshAfterRun(running, m_generation);
}

// Waits only for the run named by `runningSerial`: with 3 given, it goes on once `m_running` is
// empty or holds another serial. The condition is tested again after each signal because an older,
// cancelled run emits it too. Without a serial it refreshes at once, and after a sign-out the
// generation differs and nothing starts.
QCoro::Task<void> PushRegistration::refreshAfterRun(std::optional<quint64> runningSerial, int generation)
{
    QPointer<PushRegistration> self(this);
    // The token is registered by a run of its own, after the one under way has ended.
    while (runningSerial && self && m_running && m_running->serial == *runningSerial)
        co_await qCoro(this, &PushRegistration::registrationEnded);
    if (self && m_generation == generation)
        refreshRegistration();
}

void PushRegistration::didFailToRegister(const QString &description)
{
    log(QStringLiteral("Failed to register for remote notifications: ") + description, AppLogLevel::Warning, category);
    // Three failures in a row are each followed by a retry; a fourth is only logged. The count
    // starts over when a token arrives or the device is unregistered.
    if (!isAuthenticated() || m_transportFailures >= int(transportRetryDelays.size()))
        return;
    // The count before this failure is the index: the first failure waits 5 seconds, the second
    // 30, the third 120.
    const int delay = transportRetryDelays[std::size_t(m_transportFailures)];
    ++m_transportFailures;
    retryTransport(delay, m_generation, m_transportRetry.renew());
}

QCoro::Task<void> PushRegistration::retryTransport(int delaySeconds, int generation, CancellationToken cancellation)
{
    QPointer<PushRegistration> self(this);
    bool waited = true;
    try {
        auto waiting = m_clock.sleep(std::chrono::seconds(delaySeconds), cancellation);
        co_await std::move(waiting);
    } catch (const std::exception &) {
        // Any exception from the wait, cancellation included, means the retry is dropped rather
        // than run early.
        waited = false;
    }
    // Goes through a whole new run instead of calling the transport directly, so sign-in,
    // calendar, reminders and permission are checked again.
    if (waited && self && !cancellation.isCancelled() && m_generation == generation)
        refreshRegistration();
}

void PushRegistration::unregisterDevice(const std::optional<QString> &accessToken)
{
    // Outdates every coroutine started in this session, including those in `refreshAfterRun` and
    // `retryTransport`, which `m_running` does not track.
    ++m_generation;
    if (m_running) {
        // Cancelled before the reset, which drops the entry holding the token. Clearing it here
        // lets the next sign-in start a run at once, without waiting for the old coroutine to
        // finish.
        m_running->cancellation.cancel();
        m_running.reset();
    }
    m_transportRetry.renew();
    m_transportFailures = 0;
    // The token itself is not cleared, so the next session's first run can register without asking
    // the transport again.
    const std::optional<PushDeviceRegistrationRequest> payload = pushRegistrationPayload(m_deviceToken.value_or(QString()));
    if (payload && accessToken && !accessToken->isEmpty())
        sendUnregistration(*payload, *accessToken);
}

void PushRegistration::sendUnregistration(const PushDeviceRegistrationRequest &payload, const QString &accessToken)
{
    // Sent outside the generic request: the session is ending, so the token is the one handed over
    // here, nothing is refreshed or retried, and neither request nor answer is logged.
    QNetworkRequest request(requestURL(m_client.baseURL(), QStringLiteral("push/unregister"), {}));
    request.setTransferTimeout(APIClient::transferTimeoutMs);
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = m_client.networkAccessManager().post(request, pushUnregistrationBody(payload).toBytes());
    // The reply is its own context object, so it is deleted on success, error or timeout without
    // depending on this object.
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

} // namespace quendel
