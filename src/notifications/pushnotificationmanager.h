#pragma once

#include "core/clock.h"
#include "notifications/meetingnotificationresponder.h"
#include "notifications/pushregistration.h"
#include "platform/notifications/notificationcontent.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

class APIClient;
class DesktopNotificationCenter;
class PushTransport;

/// The application's one owner of meeting notifications: it installs their categories on the
/// notification center, registers this device for the service's meeting prompts
/// (`PushRegistration`), shows notifications by the foreground rule, carries out the answers
/// (`MeetingNotificationResponder`), and ends all of it at sign-out. Main thread.
///
/// The application wires it once: the two questions, the recording entry, bringing its window to
/// the front, `AuthManager::setOnWillSignOut` to `unregisterDevice`, then `start`; later
/// `refreshRegistration` on sign-in, calendar changes, wake and activation, and
/// `handlePendingMeeting` on activation and workspace changes.
class PushNotificationManager : public QObject {
    Q_OBJECT
public:
    /// `clock` must keep counting while the computer sleeps. The referenced objects must outlive
    /// the manager.
    PushNotificationManager(APIClient &client, DesktopNotificationCenter &center, PushTransport &transport,
                            Clock &clock, QObject *parent = nullptr);

    /// Whether a user is signed in; by default nobody is.
    void setIsAuthenticated(std::function<bool()> isAuthenticated);
    /// Whether a meeting can be opened now (signed in, a workspace selected); by default not.
    void setCanOpenMeeting(std::function<bool()> canOpenMeeting);
    /// The recording flow, held weakly; `entry` must implement `MeetingRecordingEntry`.
    void setRecordingEntry(QObject *entry);
    /// Brings the application's window to the front with a notification's activation token.
    void setBringToFront(std::function<void(const QString &activationToken)> bringToFront);
    /// Opens a web address; by default the desktop's handler.
    void setOpenURL(std::function<bool(const QUrl &)> openURL);

    /// Installs the two meeting categories and starts answering notifications; once.
    void start();
    /// `start`, then a registration unless nobody is signed in or one is running.
    void refreshRegistration();
    /// Carries out a meeting answer that waited for a meeting to be openable.
    void handlePendingMeeting();
    /// Sign-out: ends the session's registration and meeting work, cancels the end-of-meeting
    /// reminder, takes every shown notification away and unregisters the device with `accessToken`.
    void unregisterDevice(const std::optional<QString> &accessToken);

    /// Shows `content` unless it is a meeting prompt while nobody is signed in, or the application is
    /// in front and the foreground rule hides it; returns the notification's identifier when shown.
    /// Throws `DesktopNotificationError` when the notification service refuses it.
    QCoro::Task<std::optional<uint>> present(NotificationContent content);

    PushRegistration &registration() { return m_registration; }
    MeetingNotificationResponder &responder() { return m_responder; }

private:
    DesktopNotificationCenter &m_center;
    PushRegistration m_registration;
    MeetingNotificationResponder m_responder;
    bool m_didStart = false;
};

} // namespace quendel
