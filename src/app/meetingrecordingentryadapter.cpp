#include "app/meetingrecordingentryadapter.h"

#include "recording/flow/recordingviewmodel.h"

namespace quendel {

MeetingRecordingEntryAdapter::MeetingRecordingEntryAdapter(RecordingViewModel &model,
                                                           std::function<void()> bringMainWindowToFront,
                                                           QObject *parent)
    : QObject(parent)
    , m_model(&model)
    , m_bringMainWindowToFront(std::move(bringMainWindowToFront))
{
}

bool MeetingRecordingEntryAdapter::isRecording() const
{
    return m_model && m_model->isRecording();
}

void MeetingRecordingEntryAdapter::presentMeetingReady()
{
    if (m_model)
        m_model->presentMeetingReady();
}

void MeetingRecordingEntryAdapter::startForMeeting()
{
    if (m_model)
        m_model->startForMeeting();
}

QCoro::Task<void> MeetingRecordingEntryAdapter::startForCalendarEvent(QString eventKey, bool startRecording)
{
    if (!m_model)
        co_return;
    auto start = m_model->startForCalendarEvent(std::move(eventKey), startRecording);
    co_await std::move(start);
}

void MeetingRecordingEntryAdapter::stopFromCalendarReminder()
{
    if (m_model)
        m_model->stopFromCalendarReminder();
}

void MeetingRecordingEntryAdapter::showJoinFailure(const QString &message)
{
    if (m_model)
        m_model->showJoinFailure(message);
    if (m_bringMainWindowToFront)
        m_bringMainWindowToFront();
}

bool MeetingRecordingEntryAdapter::isCurrentEndReminder(const QVariantMap &userInfo) const
{
    return m_model && m_model->calendar().endReminder().isCurrentReminder(userInfo);
}

void MeetingRecordingEntryAdapter::cancelEndReminder()
{
    if (m_model)
        m_model->calendar().endReminder().cancel();
}

} // namespace quendel
