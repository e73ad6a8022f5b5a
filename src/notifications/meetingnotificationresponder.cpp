/*
 * Sorts notification answers by type and carries them out through the recording entry and the
 * browser opener. A reminder answer acts at once or is dropped. A prompt answer with an event key
 * is stored and tried immediately; if no meeting can be opened yet it stays stored, and
 * `handlePendingMeeting` has to be called again once that changes. Joining runs as a coroutine
 * that fetches the event first, so it checks after the wait, by cancellation token and session
 * generation, that its result is still wanted.
 */
#include "notifications/meetingnotificationresponder.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "notifications/meetinglink.h"
#include "notifications/meetingnotifications.h"
#include "notifications/meetingrecordingentry.h"

#include <QDesktopServices>

namespace quendel {

using namespace MeetingNotifications;

MeetingNotificationResponder::MeetingNotificationResponder(APIClient &client, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_clock(clock)
    , m_openURL([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

void MeetingNotificationResponder::setIsAuthenticated(std::function<bool()> isAuthenticated)
{
    m_isAuthenticated = std::move(isAuthenticated);
}

void MeetingNotificationResponder::setCanOpenMeeting(std::function<bool()> canOpenMeeting)
{
    m_canOpenMeeting = std::move(canOpenMeeting);
}

void MeetingNotificationResponder::setRecordingEntry(QObject *entry)
{
    // The assertion is for debug builds; elsewhere an object of another type makes
    // `recordingEntry` return null.
    Q_ASSERT(!entry || qobject_cast<MeetingRecordingEntry *>(entry));
    m_recordingEntry = entry;
}

void MeetingNotificationResponder::setBringToFront(std::function<void(const QString &)> bringToFront)
{
    m_bringToFront = std::move(bringToFront);
}

void MeetingNotificationResponder::setOpenURL(std::function<bool(const QUrl &)> openURL)
{
    m_openURL = std::move(openURL);
}

MeetingRecordingEntry *MeetingNotificationResponder::recordingEntry() const
{
    // Null when no entry was set or the object has been destroyed meanwhile, so callers check the
    // result at each use.
    return m_recordingEntry ? qobject_cast<MeetingRecordingEntry *>(m_recordingEntry.data()) : nullptr;
}

void MeetingNotificationResponder::bringToFront(const QString &activationToken)
{
    if (m_bringToFront)
        m_bringToFront(activationToken);
}

bool MeetingNotificationResponder::mayPresent(const QVariantMap &userInfo) const
{
    return !isMeetingPrompt(userInfo) || isAuthenticated();
}

bool MeetingNotificationResponder::showsInForeground(const QVariantMap &userInfo) const
{
    if (isMeetingPrompt(userInfo))
        return isAuthenticated();
    const MeetingRecordingEntry *entry = recordingEntry();
    // Anything that is not a prompt must match the pending reminder of a running recording to show
    // in front.
    return entry && entry->isRecording() && entry->isCurrentEndReminder(userInfo);
}

void MeetingNotificationResponder::handleResponse(const NotificationResponse &response)
{
    if (typeOf(response.userInfo) == recordingEndedType)
        handleReminderResponse(response);
    else if (isMeetingPrompt(response.userInfo))
        handlePromptResponse(response);
}

void MeetingNotificationResponder::handleReminderResponse(const NotificationResponse &response)
{
    MeetingRecordingEntry *entry = recordingEntry();
    // Ties the answer to the reminder pending now, so a late click on an older one cannot stop a
    // different recording.
    if (!isAuthenticated() || !entry || !entry->isRecording() || !entry->isCurrentEndReminder(response.userInfo))
        return;
    const QString &action = response.actionIdentifier;
    if (action == stopRecordingAction) {
        // The recording pauses and waits on the panel to be sent or resumed; nothing is sent.
        entry->stopFromCalendarReminder();
        bringToFront(response.activationToken);
        entry->presentMeetingReady();
    } else if (action == NotificationResponse::defaultActionIdentifier) {
        bringToFront(response.activationToken);
        entry->presentMeetingReady();
    } else if (action == keepRecordingAction || action == NotificationResponse::dismissActionIdentifier) {
        // Keeping and dismissing are the same answer: recording goes on and the application is not
        // brought forward.
        entry->cancelEndReminder();
    }
}

void MeetingNotificationResponder::handlePromptResponse(const NotificationResponse &response)
{
    MeetingAction action;
    if (response.actionIdentifier == startRecordingAction)
        action = MeetingAction::Record;
    else if (response.actionIdentifier == joinMeetingAction)
        action = MeetingAction::Join;
    else if (response.actionIdentifier == NotificationResponse::defaultActionIdentifier)
        action = MeetingAction::Show;
    else
        return;

    const QVariant key = response.userInfo.value(eventKeyKey);
    // The type is checked because QVariant would also turn a number into text.
    if (key.typeId() == QMetaType::QString && !key.toString().isEmpty()) {
        // There is one slot: Record for one meeting and then Join for another, both before
        // sign-in, leaves just the Join.
        m_pendingMeeting = PendingMeeting{key.toString(), action, response.activationToken};
        handlePendingMeeting();
        return;
    }
    // Without an event there is nothing to keep for later.
    MeetingRecordingEntry *entry = recordingEntry();
    // Join needs an event to fetch its address from, so without a key it does nothing.
    if (!canOpenMeeting() || !entry || action == MeetingAction::Join)
        return;
    bringToFront(response.activationToken);
    if (action == MeetingAction::Show)
        entry->presentMeetingReady();
    else
        entry->startForMeeting();
}

void MeetingNotificationResponder::handlePendingMeeting()
{
    if (!canOpenMeeting() || !m_pendingMeeting)
        return;
    const PendingMeeting pending = *m_pendingMeeting;
    // Emptied before acting, so a call that comes back here from one of the callbacks below does
    // not carry out the same answer twice.
    m_pendingMeeting.reset();
    if (pending.action == MeetingAction::Join) {
        // The browser comes to the front with the meeting; the application stays where it is.
        joinMeeting(pending.eventKey);
        return;
    }
    bringToFront(pending.activationToken);
    if (MeetingRecordingEntry *entry = recordingEntry()) {
        entry->presentMeetingReady();
        // Show passes false: the recording is prepared for the event but not started.
        entry->startForCalendarEvent(pending.eventKey, pending.action == MeetingAction::Record);
    }
}

void MeetingNotificationResponder::joinMeeting(const QString &eventKey)
{
    // A QCoro task starts when called and runs on after the returned task is dropped, so nothing
    // here waits for it.
    runJoin(eventKey, m_generation, m_join.renew());
}

// The parameters are taken by value because the coroutine outlives its caller: the key from
// `handlePendingMeeting` belongs to a local that is gone after the first suspension.
QCoro::Task<void> MeetingNotificationResponder::runJoin(QString eventKey, int generation, CancellationToken cancellation)
{
    QPointer<MeetingNotificationResponder> self(this);
    bool failed = false;
    try {
        auto fetching = fetchCalendarEvent(m_client, eventKey);
        const CalendarEventResponse response = co_await std::move(fetching);
        // The token is not given to the fetch, which may therefore finish after the responder is
        // gone or a newer join took over. `self` is tested first, before any member is touched.
        if (!self || cancellation.isCancelled())
            co_return;
        // The session ended or the workspace went away during the fetch: the join ends without
        // opening anything or showing an error.
        if (m_generation != generation || !canOpenMeeting()) {
            Q_EMIT joinEnded();
            co_return;
        }
        // The clock is read after the wait, so a meeting that ended during the fetch gives no
        // link.
        const std::optional<QUrl> link = joinableMeetingLink(response.event, m_clock.nowSeconds());
        // A missing link, a missing opener and an opener that returns false all count as failure,
        // tested in that order.
        failed = !link || !m_openURL || !m_openURL(*link);
    } catch (const std::exception &error) {
        failed = !isCancellation(error);
    }
    // Tested again because an exception from the fetch skips the check above.
    if (!self)
        co_return;
    // A failed fetch also skipped the session checks, so they are repeated here to keep the error
    // off a panel that now serves another session.
    if (failed && !cancellation.isCancelled() && m_generation == generation && canOpenMeeting()) {
        if (MeetingRecordingEntry *entry = recordingEntry())
            entry->showJoinFailure(localizedText(
                QStringLiteral("calendar.notification.join_failed"),
                QStringLiteral("This meeting link is unavailable. Open Calendar to check the meeting details.")));
    }
    Q_EMIT joinEnded();
}

void MeetingNotificationResponder::endSession()
{
    // A join started in generation 3 finds 4 after its wait and stops.
    ++m_generation;
    m_join.renew();
    // Without this, the next user to sign in would have the previous user's answer carried out.
    m_pendingMeeting.reset();
    if (MeetingRecordingEntry *entry = recordingEntry())
        entry->cancelEndReminder();
}

} // namespace quendel
