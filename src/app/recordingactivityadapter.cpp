#include "app/recordingactivityadapter.h"

#include "recording/flow/recordingviewmodel.h"

namespace quendel {

RecordingActivityAdapter::RecordingActivityAdapter(RecordingViewModel &model, QObject *parent)
    : RecordingActivity(parent)
    , m_model(&model)
{
    connect(&model, &RecordingViewModel::isRecordingChanged, this, &RecordingActivity::activityChanged);
    connect(&model, &RecordingViewModel::isHUDPresentedChanged, this, &RecordingActivity::activityChanged);
    connect(&model, &RecordingViewModel::isSessionActiveChanged, this, &RecordingActivity::activityChanged);
}

bool RecordingActivityAdapter::isRecording() const
{
    return m_model && m_model->isRecording();
}

bool RecordingActivityAdapter::isHUDPresented() const
{
    return m_model && m_model->isHUDPresented();
}

bool RecordingActivityAdapter::isSessionActive() const
{
    return m_model && m_model->isSessionActive();
}

} // namespace quendel
