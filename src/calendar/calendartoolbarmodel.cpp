#include "calendar/calendartoolbarmodel.h"

#include "api/endpoints/calendarendpoints.h"
#include "core/clock.h"
#include "core/error.h"

#include <QPointer>
#include <algorithm>

namespace quendel {

namespace {

/// A token cancelled when either of two is: the caller's task or the model's life.
struct LinkedCancellation {
    LinkedCancellation(const CancellationToken &caller, const CancellationToken &lifetime)
        : first(caller.onCancel([token = token] { token.cancel(); }))
        , second(lifetime.onCancel([token = token] { token.cancel(); }))
    {
    }
    CancellationToken token;
    CancellationToken::Registration first;
    CancellationToken::Registration second;
};

/// The answer of `request`, or none when it failed: the refresh shows every failure alike.
template <typename T>
QCoro::Task<std::optional<T>> answerOf(QCoro::Task<T> request)
{
    try {
        co_return co_await std::move(request);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

bool hasHealthyAccount(const CalendarConnections &connections)
{
    return std::any_of(connections.accounts.cbegin(), connections.accounts.cend(),
                       [](const CalendarAccount &account) { return account.tokenHealth == QStringLiteral("active"); });
}

} // namespace

CalendarToolbarModel::CalendarToolbarModel(APIClient &apiClient, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_clock(clock)
{
}

CalendarToolbarModel::~CalendarToolbarModel()
{
    // While every member still stands: a refresh woken by this returns without touching them.
    m_lifetime.token().cancel();
}

bool CalendarToolbarModel::isThrottled() const
{
    if (!m_lastRefresh)
        return false;
    // A clock set back gives a negative age: that counts as a minute passed, or unforced
    // refreshes would stop for as long as the clock went back.
    const qint64 age = m_lastRefresh->msecsTo(m_clock.now());
    return age >= 0 && age < std::chrono::milliseconds(refreshInterval).count();
}

QCoro::Task<void> CalendarToolbarModel::refresh(bool force, CancellationToken token)
{
    if (!force && (m_isRefreshing || isThrottled()))
        co_return;
    const quint64 request = ++m_requestID;
    const LinkedCancellation cancellation(token, m_lifetime.token());
    const CancellationToken cancelled = cancellation.token;
    QPointer<CalendarToolbarModel> self(this);
    setRefreshing(true);

    // A cancelled or overtaken refresh publishes nothing; when it is still the newest, it clears
    // the flag it set.
    const auto abandoned = [&] {
        if (!self)
            return true;
        const bool current = m_requestID == request;
        if (current && !cancelled.isCancelled())
            return false;
        if (current)
            setRefreshing(false);
        return true;
    };

    auto fetching = answerOf(fetchCalendarConnections(m_apiClient, cancelled));
    const std::optional<CalendarConnections> connections = co_await std::move(fetching);
    if (abandoned())
        co_return;
    if (!connections) {
        finish(State::Unavailable, {}, false);
        co_return;
    }
    if (connections->accounts.isEmpty()) {
        finish(State::Disconnected, {}, true);
        co_return;
    }
    if (!hasHealthyAccount(*connections)) {
        finish(State::Reconnect, {}, true);
        co_return;
    }

    auto listing = answerOf(fetchCalendarEvents(m_apiClient, QStringLiteral("upcoming"), 0, std::nullopt, std::nullopt, cancelled));
    const std::optional<CalendarEventsResponse> events = co_await std::move(listing);
    if (abandoned())
        co_return;
    if (!events)
        finish(State::Unavailable, {}, false);
    else
        finish(State::Connected, events->events, true);
}

QCoro::Task<void> CalendarToolbarModel::runAutoRefresh(CancellationToken token)
{
    QPointer<CalendarToolbarModel> self(this);
    while (self && !token.isCancelled()) {
        auto refreshing = refresh(false, token);
        co_await std::move(refreshing);
        if (!self || token.isCancelled())
            co_return;
        try {
            auto sleeping = m_clock.sleep(refreshInterval, token);
            co_await std::move(sleeping);
        } catch (const CancellationError &) {
            co_return;
        }
    }
}

void CalendarToolbarModel::finish(State state, QList<CalendarEvent> events, bool succeeded)
{
    // The failure itself is neither shown nor logged: the state says it, and a failed refresh
    // leaves the throttle's base where it was, so the next minute tries again.
    if (succeeded)
        m_lastRefresh = m_clock.now();
    if (events != m_events) {
        m_events = std::move(events);
        Q_EMIT eventsChanged();
    }
    if (state != m_state) {
        m_state = state;
        Q_EMIT stateChanged();
    }
    setRefreshing(false);
}

void CalendarToolbarModel::setRefreshing(bool refreshing)
{
    if (refreshing == m_isRefreshing)
        return;
    m_isRefreshing = refreshing;
    Q_EMIT isRefreshingChanged();
}

} // namespace quendel
