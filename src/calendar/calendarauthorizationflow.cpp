#include "calendar/calendarauthorizationflow.h"

#include "api/apierror.h"
#include "api/endpoints/calendarendpoints.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/secureaddress.h"
#include "core/servicehosts.h"
#include "platform/deeplinks/deeplinkrouter.h"

#include <QDesktopServices>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <optional>

namespace quendel {

namespace {

/// The end of one wait for the browser: the callback link, or nothing (cancelled, timed out, or
/// taken over by another wait). Ends once.
class BrowserWait : public QObject {
    Q_OBJECT
public:
    void end(std::optional<QString> link)
    {
        if (m_ended)
            return;
        m_ended = true;
        m_link = std::move(link);
        Q_EMIT ended();
    }
    bool hasEnded() const { return m_ended; }
    const std::optional<QString> &link() const { return m_link; }

Q_SIGNALS:
    void ended();

private:
    bool m_ended = false;
    std::optional<QString> m_link;
};

QCoro::Task<void> endWhenTimeRunsOut(Clock &clock, CancellationToken token, QPointer<BrowserWait> wait)
{
    try {
        co_await clock.sleep(CalendarAuthorizationFlow::browserWaitLimit, token);
    } catch (const CancellationError &) {
        co_return;
    }
    if (wait)
        wait->end(std::nullopt);
}

} // namespace

CalendarAuthorizationFlow::Environment CalendarAuthorizationFlow::Environment::standard()
{
    Environment environment;
    environment.calendarClient = ServiceHosts::fromEnvironment().platformName;
    environment.openBrowser = [](const QUrl &address) { return QDesktopServices::openUrl(address); };
    environment.links = &DeepLinkRouter::shared();
    environment.clock = &Clock::system();
    return environment;
}

CalendarAuthorizationFlow::CalendarAuthorizationFlow(Environment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
{
}

CalendarAuthorizationFlow::~CalendarAuthorizationFlow() = default;

bool CalendarAuthorizationFlow::isConnectedCallback(const QString &address)
{
    const QString prefix = DeepLinkRouter::scheme + QStringLiteral("://");
    if (!address.startsWith(prefix))
        return false;
    const QString rest = address.mid(prefix.size());
    const qsizetype pathStart = rest.indexOf(QLatin1Char('/'));
    qsizetype pathEnd = rest.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < pathEnd)
            pathEnd = at;
    }
    if (pathStart < 0 || pathStart > pathEnd)
        return false;
    return rest.left(pathStart) == QLatin1String("calendar")
        && rest.mid(pathStart, pathEnd - pathStart) == QLatin1String("/connected");
}

void CalendarAuthorizationFlow::cancel()
{
    m_attempt.renew();
}

void CalendarAuthorizationFlow::setWaitingForBrowser(bool waiting)
{
    if (m_waitingForBrowser == waiting)
        return;
    m_waitingForBrowser = waiting;
    Q_EMIT waitingForBrowserChanged(waiting);
}

QCoro::Task<void> CalendarAuthorizationFlow::connect(APIClient &api)
{
    QPointer<CalendarAuthorizationFlow> self(this);
    const CancellationToken token = m_attempt.renew();
    const Environment environment = m_environment;

    auto creating = createCalendarConnection(api, environment.calendarClient, token);
    const CalendarAuthorization authorization = co_await std::move(creating);
    if (!self || token.isCancelled())
        throw CancellationError();
    // The consent page comes from the service's answer: only a web page may go to the browser,
    // never a file, a script or another program's address.
    if (!isSecureOrLoopbackAddress(authorization.authorizationUrl))
        throw APIError::invalidResponse();

    BrowserWait wait;
    QPointer<BrowserWait> waitHandle(&wait);
    // Registered before the browser opens, so even a callback that comes at once is caught.
    const DeepLinkSource::Wait registration = environment.links->waitForNextLink(
        [waitHandle](const std::optional<QString> &link) {
            if (waitHandle)
                waitHandle->end(link);
        });
    const CancellationToken::Registration onCancel = token.onCancel([waitHandle] {
        if (waitHandle)
            waitHandle->end(std::nullopt);
    });
    if (!environment.openBrowser(authorization.authorizationUrl))
        throw APIError::invalidResponse();

    ScopedCancellation timer;
    endWhenTimeRunsOut(*environment.clock, timer.token(), waitHandle);
    setWaitingForBrowser(true);
    if (!wait.hasEnded())
        co_await qCoro(&wait, &BrowserWait::ended);
    if (self)
        self->setWaitingForBrowser(false);
    if (!self || !wait.link())
        throw CancellationError();
    if (!isConnectedCallback(*wait.link()))
        throw APIError::invalidResponse();
}

} // namespace quendel

#include "calendarauthorizationflow.moc"
