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
#include <QUrlQuery>
#include <QCoro/QCoroSignal>
#include <algorithm>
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

bool CalendarAuthorizationFlow::isConnectedCallback(const QString &address, const QString &state)
{
    const QString prefix = DeepLinkRouter::scheme + QStringLiteral("://");
    if (state.isEmpty() || !address.startsWith(prefix))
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
    if (rest.left(pathStart) != QLatin1String("calendar") || rest.mid(pathStart, pathEnd - pathStart) != QLatin1String("/connected"))
        return false;
    const QUrl link(address, QUrl::StrictMode);
    if (!link.isValid())
        return false;
    const QUrlQuery query(link);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    const auto named = [](const QPair<QString, QString> &item) { return item.first == u"state"; };
    // One state, exactly the one sent: a second one could be the forged half of a pair.
    return std::count_if(items.begin(), items.end(), named) == 1 && query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == state;
}

QString CalendarAuthorizationFlow::consentState(const QUrl &authorizationAddress)
{
    const QUrlQuery query(authorizationAddress);
    const QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    QString state;
    for (const auto &[name, value] : items) {
        if (name != u"state")
            continue;
        if (!state.isEmpty())
            return {};
        state = value;
    }
    return state;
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
    // The service hands the consent's state back with the callback: without one, no callback could
    // be told from a forged one.
    const QString state = consentState(authorization.authorizationUrl);
    if (state.isEmpty())
        throw APIError::invalidResponse();

    BrowserWait wait;
    QPointer<BrowserWait> waitHandle(&wait);
    // Registered before the browser opens, so even a callback that comes at once is caught. Only the
    // callback with this consent's state ends the wait; any other link is dropped and the wait goes on.
    std::function<void()> listen;
    DeepLinkSource::Wait registration;
    listen = [&listen, &registration, links = environment.links, waitHandle, state] {
        registration = links->waitForNextLink([&listen, waitHandle, state](const std::optional<QString> &link) {
            if (!waitHandle)
                return;
            if (link && !isConnectedCallback(*link, state)) {
                listen();
                return;
            }
            waitHandle->end(link);
        });
    };
    listen();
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
}

} // namespace quendel

#include "calendarauthorizationflow.moc"
