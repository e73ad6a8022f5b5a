#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <array>
#include <functional>
#include <optional>

namespace quendel {

class APIClient;
class DesktopNotificationCenter;
class PushTransport;
struct PushDeviceRegistrationRequest;

/// Registers this device for the service's meeting prompts while a user is signed in, has a
/// connected calendar and has meeting reminders on: it checks that notifications can be shown,
/// obtains a device token from the push transport and sends it to the service (POST
/// "push/register"), retrying failed attempts on a fixed schedule. At sign-out it stops and
/// unregisters the device. At most one registration runs at a time. Main thread.
class PushRegistration : public QObject {
    Q_OBJECT
public:
    /// Waits before each attempt of one registration, in seconds.
    static constexpr std::array<int, 4> attemptDelays{0, 5, 30, 120};
    /// Waits before asking the transport again after it failed, in seconds.
    static constexpr std::array<int, 3> transportRetryDelays{5, 30, 120};

    /// `clock` must keep counting while the computer sleeps; the objects must outlive this one.
    PushRegistration(APIClient &client, PushTransport &transport, DesktopNotificationCenter &center, Clock &clock,
                     QObject *parent = nullptr);

    /// Whether a user is signed in; by default nobody is.
    void setIsAuthenticated(std::function<bool()> isAuthenticated);

    /// Starts a registration unless nobody is signed in or one is running.
    void refreshRegistration();
    /// Ends the session's registration work and, with a device token and `accessToken`, tells the
    /// service to forget this device (POST "push/unregister", answer ignored). The token is kept
    /// for the next sign-in.
    void unregisterDevice(const std::optional<QString> &accessToken);

    /// The last device token, in lower-case hexadecimal.
    std::optional<QString> deviceToken() const { return m_deviceToken; }
    bool isRegistering() const { return m_running.has_value(); }

Q_SIGNALS:
    /// A registration run ended, for whatever reason.
    void registrationEnded();

private:
    struct Run {
        CancellationToken cancellation;
        quint64 serial = 0;
    };

    bool isAuthenticated() const { return m_isAuthenticated && m_isAuthenticated(); }
    bool isCurrent(int generation) const { return m_generation == generation && isAuthenticated(); }

    QCoro::Task<void> runRegistration(int generation, CancellationToken cancellation, quint64 serial);
    /// One attempt: returns when the run is over, throws when the next attempt should follow.
    QCoro::Task<void> attempt(int generation, CancellationToken cancellation);
    QCoro::Task<void> registerDevice(CancellationToken cancellation);
    void didRegisterDeviceToken(const QByteArray &token);
    void didFailToRegister(const QString &description);
    QCoro::Task<void> refreshAfterRun(std::optional<quint64> runningSerial, int generation);
    QCoro::Task<void> retryTransport(int delaySeconds, int generation, CancellationToken cancellation);
    void sendUnregistration(const PushDeviceRegistrationRequest &payload, const QString &accessToken);

    APIClient &m_client;
    PushTransport &m_transport;
    DesktopNotificationCenter &m_center;
    Clock &m_clock;
    std::function<bool()> m_isAuthenticated;
    std::optional<QString> m_deviceToken;
    std::optional<Run> m_running;
    quint64 m_nextSerial = 1;
    ScopedCancellation m_transportRetry;
    int m_transportFailures = 0;
    int m_generation = 0;
};

} // namespace quendel
