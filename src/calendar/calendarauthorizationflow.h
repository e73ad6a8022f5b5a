#pragma once

#include "core/cancellationtoken.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>

namespace quendel {

class APIClient;
class Clock;
class DeepLinkSource;

/// Connects a calendar account through the system browser: asks the service for its consent
/// page, opens it, and waits for the browser to hand control back on "quendel://calendar/connected".
/// Main thread.
class CalendarAuthorizationFlow : public QObject {
    Q_OBJECT
public:
    /// How long a connect waits for the browser before it gives up, quietly.
    static constexpr std::chrono::minutes browserWaitLimit{10};

    /// Opens an address in the desktop's browser; false when it could not be handed over.
    using BrowserOpener = std::function<bool(const QUrl &address)>;

    /// What the flow works with; `standard()` gives the application's.
    struct Environment {
        /// The "client" value of the connect request: the build's platform value.
        QString calendarClient;
        BrowserOpener openBrowser;
        DeepLinkSource *links = nullptr;
        Clock *clock = nullptr;

        /// The build's platform value, `QDesktopServices::openUrl`, the application's deep-link
        /// router and the system clock.
        static Environment standard();
    };

    explicit CalendarAuthorizationFlow(Environment environment, QObject *parent = nullptr);
    ~CalendarAuthorizationFlow() override;

    /// Sends POST calendar/connections, opens the consent page it answers, and ends once the
    /// browser calls back with the success address carrying the consent page's state; any other
    /// link that arrives meanwhile is dropped and the wait goes on. Throws the request's failure,
    /// `APIError::invalidResponse()` for a page that is not https (http only on this machine),
    /// carries no single state or cannot be opened, and `CancellationError` when the wait is
    /// cancelled, times out or is taken over by another connect. A newer connect ends this one.
    QCoro::Task<void> connect(APIClient &api);
    /// Stops a running connect quietly (it throws `CancellationError`).
    void cancel();
    bool isWaitingForBrowser() const { return m_waitingForBrowser; }

    /// Whether `address` (as sent) is exactly the success callback of the consent that carried
    /// `state`: host "calendar", path "/connected" and one "state" item equal to `state`.
    static bool isConnectedCallback(const QString &address, const QString &state);
    /// The one "state" item of the consent page's address; empty when there is none or several.
    static QString consentState(const QUrl &authorizationAddress);

Q_SIGNALS:
    void waitingForBrowserChanged(bool isWaiting);

private:
    void setWaitingForBrowser(bool waiting);

    Environment m_environment;
    ScopedCancellation m_attempt;
    bool m_waitingForBrowser = false;
};

} // namespace quendel
