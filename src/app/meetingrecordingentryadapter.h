#pragma once

#include "notifications/meetingrecordingentry.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace quendel {

class RecordingViewModel;

/// The recording view model as meeting notifications use it. End-of-meeting reminders come with the
/// calendar; until then none is ever pending.
class MeetingRecordingEntryAdapter : public QObject, public MeetingRecordingEntry {
    Q_OBJECT
    Q_INTERFACES(quendel::MeetingRecordingEntry)
public:
    MeetingRecordingEntryAdapter(RecordingViewModel &model, std::function<void()> bringMainWindowToFront,
                                 QObject *parent = nullptr);

    bool isRecording() const override;
    void presentMeetingReady() override;
    void startForMeeting() override;
    QCoro::Task<void> startForCalendarEvent(QString eventKey, bool startRecording) override;
    void stopFromCalendarReminder() override;
    void showJoinFailure(const QString &message) override;
    bool isCurrentEndReminder(const QVariantMap &userInfo) const override;
    void cancelEndReminder() override;

private:
    QPointer<RecordingViewModel> m_model;
    std::function<void()> m_bringMainWindowToFront;
};

} // namespace quendel
