#pragma once

#include "updates/recordingactivity.h"

#include <QPointer>

namespace quendel {

class RecordingViewModel;

/// The recording view model as the updater sees it; a model that went away records nothing.
class RecordingActivityAdapter : public RecordingActivity {
    Q_OBJECT
public:
    explicit RecordingActivityAdapter(RecordingViewModel &model, QObject *parent = nullptr);

    bool isRecording() const override;
    bool isHUDPresented() const override;
    bool isSessionActive() const override;

private:
    QPointer<RecordingViewModel> m_model;
};

} // namespace quendel
