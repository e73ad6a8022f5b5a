/*
 * Joins three collaborators behind one object: the notification center that displays and reports
 * answers, the registration that keeps this device known to the service, and the responder that
 * decides and acts. Setters only pass callbacks down, and the sign-in question goes to both the
 * registration and the responder. After `start`, answers flow from the center straight to the
 * responder, while `present` asks the responder before it posts.
 */
#include "notifications/pushnotificationmanager.h"

#include "notifications/meetingnotifications.h"
#include "platform/notifications/desktopnotificationcenter.h"

#include <QPointer>

namespace quendel {

PushNotificationManager::PushNotificationManager(APIClient &client, DesktopNotificationCenter &center,
                                                 PushTransport &transport, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_center(center)
    , m_registration(client, transport, center, clock)
    , m_responder(client, clock)
{
}

void PushNotificationManager::setIsAuthenticated(std::function<bool()> isAuthenticated)
{
    // Copied here and moved on the next line; in the other order the registration would receive an
    // emptied function.
    m_registration.setIsAuthenticated(isAuthenticated);
    m_responder.setIsAuthenticated(std::move(isAuthenticated));
}

void PushNotificationManager::setCanOpenMeeting(std::function<bool()> canOpenMeeting)
{
    m_responder.setCanOpenMeeting(std::move(canOpenMeeting));
}

void PushNotificationManager::setRecordingEntry(QObject *entry)
{
    m_responder.setRecordingEntry(entry);
}

void PushNotificationManager::setBringToFront(std::function<void(const QString &)> bringToFront)
{
    m_responder.setBringToFront(std::move(bringToFront));
}

void PushNotificationManager::setOpenURL(std::function<bool(const QUrl &)> openURL)
{
    m_responder.setOpenURL(std::move(openURL));
}

void PushNotificationManager::start()
{
    // `refreshRegistration` calls this each time, so without the flag every call would connect the
    // response signal again and one answer would be handled several times.
    if (m_didStart)
        return;
    m_didStart = true;
    // The center keeps this rule and may outlive the manager, so the rule holds the responder
    // weakly and answers false once it is gone.
    QPointer<MeetingNotificationResponder> responder(&m_responder);
    m_center.setForegroundRule(
        [responder](const QVariantMap &userInfo) { return responder && responder->showsInForeground(userInfo); });
    connect(&m_center, &DesktopNotificationCenter::responseReceived, &m_responder,
            &MeetingNotificationResponder::handleResponse);
    m_center.setNotificationCategories(
        {MeetingNotifications::promptCategoryDefinition(), MeetingNotifications::recordingEndCategoryDefinition()});
}

void PushNotificationManager::refreshRegistration()
{
    start();
    m_registration.refreshRegistration();
}

void PushNotificationManager::handlePendingMeeting()
{
    m_responder.handlePendingMeeting();
}

void PushNotificationManager::unregisterDevice(const std::optional<QString> &accessToken)
{
    m_responder.endSession();
    m_center.removeAllDeliveredNotifications();
    m_registration.unregisterDevice(accessToken);
}

QCoro::Task<std::optional<uint>> PushNotificationManager::present(NotificationContent content)
{
    // A refused notification never reaches the center, and the caller gets an empty result instead
    // of an exception.
    if (!m_responder.mayPresent(content.userInfo))
        co_return std::nullopt;
    auto posting = m_center.post(std::move(content));
    co_return co_await std::move(posting);
}

} // namespace quendel
