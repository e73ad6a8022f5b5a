#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QCoro/QCoroTask>
#include <chrono>
#include <optional>

namespace quendel {

class APIClient;
class Clock;

/// What the toolbar's calendar button shows: whether a calendar is connected and usable, and the
/// upcoming meetings. Unforced refreshes run at most once a minute and never overlap; only the
/// newest refresh may publish what it found.
class CalendarToolbarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(quendel::CalendarToolbarModel::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QList<quendel::CalendarEvent> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
public:
    enum class State {
        /// Nothing known yet; only before the first refresh ends.
        Loading,
        /// At least one account with a healthy token; `events` holds the upcoming meetings.
        Connected,
        /// No calendar account.
        Disconnected,
        /// Accounts, none of them with a healthy token.
        Reconnect,
        /// Reading the connections or the events failed.
        Unavailable,
    };
    Q_ENUM(State)

    static constexpr std::chrono::seconds refreshInterval{60};

    /// `apiClient` and `clock` must outlive the model.
    CalendarToolbarModel(APIClient &apiClient, Clock &clock, QObject *parent = nullptr);
    ~CalendarToolbarModel() override;

    State state() const { return m_state; }
    /// The upcoming meetings of the last successful refresh, in the service's order; empty in
    /// every state but `Connected`.
    const QList<CalendarEvent> &events() const { return m_events; }
    bool isRefreshing() const { return m_isRefreshing; }

    /// Reads the connections, then (with a healthy account) the upcoming events. Unless `force`,
    /// does nothing while a refresh runs or within a minute of the last one that did not fail.
    /// Cancelling `token` ends the refresh with no change but `isRefreshing`. Never throws.
    QCoro::Task<void> refresh(bool force, CancellationToken token = {});
    /// Refreshes (unforced), then sleeps a minute on the clock, until `token` is cancelled.
    QCoro::Task<void> runAutoRefresh(CancellationToken token);

Q_SIGNALS:
    void stateChanged();
    void eventsChanged();
    void isRefreshingChanged();

private:
    bool isThrottled() const;
    /// Publishes a finished refresh's outcome; `succeeded` moves the throttle's base.
    void finish(State state, QList<CalendarEvent> events, bool succeeded);
    void setRefreshing(bool refreshing);

    APIClient &m_apiClient;
    Clock &m_clock;
    ScopedCancellation m_lifetime;
    /// Identity of the newest refresh: only the refresh that took this number may publish.
    quint64 m_requestID = 0;
    std::optional<QDateTime> m_lastRefresh;
    State m_state = State::Loading;
    QList<CalendarEvent> m_events;
    bool m_isRefreshing = false;
};

} // namespace quendel
