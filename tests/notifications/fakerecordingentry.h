/*
 * Notes each command as one string in a shared list, with any arguments added to its name, so a
 * test can compare a whole sequence at once. The two queries leave no note and answer from fields
 * the test sets.
 */
#pragma once

#include "notifications/meetingnotifications.h"
#include "notifications/meetingrecordingentry.h"

#include <QObject>
#include <QStringList>

namespace quendel::test {

/// A recording flow that notes what it is asked to do, in order, and has one pending
/// end-of-meeting reminder.
class FakeRecordingEntry : public QObject, public MeetingRecordingEntry {
    Q_OBJECT
    Q_INTERFACES(quendel::MeetingRecordingEntry)
public:
    bool isRecording() const override { return recording; }
    void presentMeetingReady() override { calls << QStringLiteral("presentMeetingReady"); }
    void startForMeeting() override { calls << QStringLiteral("startForMeeting"); }
    // The coroutine runs to its end within the call, so the note is in the list even if the task
    // is never awaited. The flag becomes the last word, as in "startForCalendarEvent evt-1 now".
    QCoro::Task<void> startForCalendarEvent(QString eventKey, bool startRecording) override
    {
        calls << QStringLiteral("startForCalendarEvent ") + eventKey
                     + (startRecording ? QStringLiteral(" now") : QStringLiteral(" later"));
        co_return;
    }
    void stopFromCalendarReminder() override { calls << QStringLiteral("stopFromCalendarReminder"); }
    void showJoinFailure(const QString &message) override { calls << QStringLiteral("showJoinFailure ") + message; }
    // Type and identifier must both match; a map without an identifier yields an empty string,
    // which differs from "reminder-1".
    bool isCurrentEndReminder(const QVariantMap &userInfo) const override
    {
        return MeetingNotifications::typeOf(userInfo) == MeetingNotifications::recordingEndedType
            && userInfo.value(MeetingNotifications::reminderIdKey).toString() == currentReminder;
    }
    void cancelEndReminder() override { calls << QStringLiteral("cancelEndReminder"); }

    bool recording = false;
    QString currentReminder = QStringLiteral("reminder-1");
    QStringList calls;
};

} // namespace quendel::test
