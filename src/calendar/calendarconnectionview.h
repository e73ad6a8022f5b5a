#pragma once

#include "api/endpoints/calendarrecords.h"
#include "calendar/calendarauthorizationflow.h"
#include "calendar/calendarconnectionpanel.h"
#include "core/cancellationtoken.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>



namespace quendel {

class APIClient;

/// The calendar connection screen's controller and content: loads the user's calendar accounts and
/// preferences each time it is shown, runs connect (through the browser), disconnect (after a
/// confirmation) and preference saves one at a time, checks whether meeting alerts can show, and
/// posts "quendel.calendarConnectionChanged" after every change. It shows itself through a
/// `CalendarConnectionPanel`, embedded in the settings window or standalone in a sheet.
class CalendarConnectionView : public QWidget {
    Q_OBJECT
public:
    /// What the view works with; `standard()` gives the application's.
    struct Environment {
        CalendarAuthorizationFlow::Environment flow;
        /// Whether a notification service runs to show meeting alerts.
        std::function<QCoro::Task<bool>()> isNotificationServiceRunning;

        /// The standard flow and the session bus.
        static Environment standard();
    };

    CalendarConnectionView(APIClient &apiClient, bool isEmbedded, Environment environment = Environment::standard(),
                           QWidget *parent = nullptr);
    ~CalendarConnectionView() override;

    const std::optional<CalendarConnections> &connection() const { return m_connection; }
    const std::optional<QString> &error() const { return m_error; }
    bool isBusy() const { return m_busy; }
    bool isLoading() const { return m_loading; }
    bool notificationAlertsDisabled() const { return m_notificationAlertsDisabled; }
    CalendarConnectionPanel *panel() const { return m_panel; }
    CalendarAuthorizationFlow *flow() const { return m_flow; }
    /// The open disconnect confirmation, if any.
    QMessageBox *disconnectConfirmation() const { return m_confirmation; }

    /// Connects an account through the browser; refused while busy or loading.
    void connect();
    /// Asks the user to confirm disconnecting `account`.
    void requestDisconnect(const CalendarAccount &account);
    /// Disconnects `account`; refused while busy or loading.
    void disconnect(const CalendarAccount &account);
    /// The write side of a preference switch: shows the new value at once and saves it, putting
    /// it back when the service does not keep it. Refused while busy or loading or before a load.
    void setPreference(CalendarPreference preference, bool isOn);
    /// Loads the connections again; never refused.
    void reload();
    /// Stops waiting for the browser, quietly.
    void cancelBrowserWait();

Q_SIGNALS:
    /// The panel's close button or "Done": the sheet holding the view closes.
    void closeRequested();
    void busyChanged(bool isBusy);
    /// Anything shown changed.
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    static QCoro::Task<void> load(QPointer<CalendarConnectionView> self, CancellationToken token);
    static QCoro::Task<void> refreshNotificationStatus(QPointer<CalendarConnectionView> self);
    /// Connects (no account) or disconnects an account, then reloads and tells the application.
    static QCoro::Task<void> runAccountChange(QPointer<CalendarConnectionView> self,
                                              std::optional<qint64> accountToDisconnect);
    static QCoro::Task<void> runSave(QPointer<CalendarConnectionView> self, CalendarPreferences preferences,
                                     CalendarConnections previous);
    void savePreferences(const CalendarPreferences &preferences, const CalendarConnections &previous);
    void beginAction();
    void endAction(const std::optional<QString> &failure);
    void render();

    QPointer<APIClient> m_apiClient;
    Environment m_environment;
    CalendarAuthorizationFlow *m_flow;
    CalendarConnectionPanel *m_panel;
    std::optional<CalendarConnections> m_connection;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_loading = true;
    std::optional<CalendarAccount> m_accountToDisconnect;
    bool m_notificationAlertsDisabled = false;
    QPointer<QMessageBox> m_confirmation;
    ScopedCancellation m_appearance;
    ScopedCancellation m_lifetime;
};

} // namespace quendel
