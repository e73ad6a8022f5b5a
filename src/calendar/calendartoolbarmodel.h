#pragma once

#include "api/endpoints/calendarrecords.h"
#include "core/cancellationtoken.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;
class Clock;

/// What the toolbar's calendar button knows: the connected calendar accounts and the upcoming
/// events, refreshed at most once a minute unless forced.
class CalendarToolbarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quendel::CalendarAccount> accounts READ accounts NOTIFY accountsChanged)
    Q_PROPERTY(QList<quendel::CalendarEvent> upcomingEvents READ upcomingEvents NOTIFY upcomingEventsChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
public:
    static constexpr std::chrono::seconds refreshInterval{60};

    CalendarToolbarModel(APIClient &apiClient, Clock &clock, QObject *parent = nullptr);

    const QList<CalendarAccount> &accounts() const { return m_accounts; }
    const QList<CalendarEvent> &upcomingEvents() const { return m_upcomingEvents; }
    bool isRefreshing() const { return m_isRefreshing; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    /// Fetches the connections, then the upcoming events. Unless `force`, does nothing while a
    /// refresh runs or within a minute of the last one. A refresh overtaken by a newer one
    /// publishes nothing. Never throws.
    QCoro::Task<void> refresh(bool force);
    /// Refreshes (unforced) every minute until `token` is cancelled; returns quietly then.
    QCoro::Task<void> runAutoRefresh(CancellationToken token);

Q_SIGNALS:
    void accountsChanged();
    void upcomingEventsChanged();
    void isRefreshingChanged();
    void errorMessageChanged();

private:
    void setRefreshing(bool refreshing);
    void setErrorMessage(const std::optional<QString> &message);

    APIClient &m_apiClient;
    Clock &m_clock;
    ScopedCancellation m_refreshing;
    quint64 m_generation = 0;
    std::optional<QDateTime> m_lastRefresh;
    QList<CalendarAccount> m_accounts;
    QList<CalendarEvent> m_upcomingEvents;
    bool m_isRefreshing = false;
    std::optional<QString> m_errorMessage;
};

} // namespace quendel
