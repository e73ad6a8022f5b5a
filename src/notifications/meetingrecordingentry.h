#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>

namespace quendel {

/// What meeting notifications need of the recording flow and of the reminder of the meeting being
/// recorded. Implemented by a QObject (declare `Q_INTERFACES(quendel::MeetingRecordingEntry)`),
/// so the notifications can hold it weakly.
class MeetingRecordingEntry {
public:
    virtual ~MeetingRecordingEntry() = default;

    /// True while a recording is under way.
    virtual bool isRecording() const = 0;
    /// Shows the recording panel, saying a meeting is starting when nothing is being recorded.
    virtual void presentMeetingReady() = 0;
    /// Starts a recording, or resumes a paused one, for a meeting that is starting.
    virtual void startForMeeting() = 0;
    /// Prepares a recording linked to the calendar event `eventKey`, starting it at once when
    /// `startRecording` is set; shows its own error when the event cannot be recorded.
    virtual QCoro::Task<void> startForCalendarEvent(QString eventKey, bool startRecording) = 0;
    /// Pauses the running recording, keeping it for sending.
    virtual void stopFromCalendarReminder() = 0;
    /// Shows `message` as the recording panel's error and brings the main window to the front.
    virtual void showJoinFailure(const QString &message) = 0;

    /// Whether `userInfo` belongs to the end-of-meeting reminder that is pending now.
    virtual bool isCurrentEndReminder(const QVariantMap &userInfo) const = 0;
    /// Cancels the pending end-of-meeting reminder and takes its notification away.
    virtual void cancelEndReminder() = 0;
};

} // namespace quendel

#define QuendelMeetingRecordingEntry_iid "io.tarnelo.Quendel.MeetingRecordingEntry"
Q_DECLARE_INTERFACE(quendel::MeetingRecordingEntry, QuendelMeetingRecordingEntry_iid)
