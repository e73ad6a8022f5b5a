#include "calendar/calendartoolbarmodel.h"

#include "api/endpoints/calendarendpoints.h"
#include "core/applog.h"
#include "core/clock.h"
#include "core/error.h"

#include <QPointer>

namespace quendel {

CalendarToolbarModel::CalendarToolbarModel(APIClient &apiClient, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_clock(clock)
{
}

QCoro::Task<void> CalendarToolbarModel::refresh(bool force)
{
    const QDateTime now = m_clock.now();
    if (!force && (m_isRefreshing || (m_lastRefresh && m_lastRefresh->secsTo(now) < refreshInterval.count())))
        co_return;
    m_lastRefresh = now;
    const quint64 generation = ++m_generation;
    const CancellationToken token = m_refreshing.renew();
    QPointer<CalendarToolbarModel> self(this);
    setRefreshing(true);
    try {
        auto connecting = fetchCalendarConnections(m_apiClient, token);
        const CalendarConnections connections = co_await std::move(connecting);
        if (!self || generation != m_generation)
            co_return;
        auto listing = fetchCalendarEvents(m_apiClient, QStringLiteral("upcoming"), 0, std::nullopt, std::nullopt, token);
        const CalendarEventsResponse events = co_await std::move(listing);
        if (!self || generation != m_generation)
            co_return;
        m_accounts = connections.accounts;
        Q_EMIT accountsChanged();
        m_upcomingEvents = events.events;
        Q_EMIT upcomingEventsChanged();
        setErrorMessage(std::nullopt);
    } catch (const std::exception &error) {
        if (!self || generation != m_generation)
            co_return;
        if (!isCancellation(error)) {
            const QString text = errorText(error);
            setErrorMessage(text);
            log(QStringLiteral("Failed to refresh the calendar: ") + text, AppLogLevel::Error, QStringLiteral("calendar"));
        }
    }
    setRefreshing(false);
}

QCoro::Task<void> CalendarToolbarModel::runAutoRefresh(CancellationToken token)
{
    QPointer<CalendarToolbarModel> self(this);
    while (self && !token.isCancelled()) {
        co_await refresh(false);
        if (!self)
            co_return;
        try {
            co_await m_clock.sleep(refreshInterval, token);
        } catch (const CancellationError &) {
            co_return;
        }
    }
}

void CalendarToolbarModel::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

void CalendarToolbarModel::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

} // namespace quendel
