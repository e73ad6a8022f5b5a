#pragma once

#include <QObject>

namespace quendel {

/// What the updater must know of the recording flow: a recording or the recording HUD keeps
/// every update action away. The application adapts its recording view model to it.
class RecordingActivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRecording() const = 0;
    virtual bool isHUDPresented() const = 0;
    /// Busy, recording or showing the HUD.
    virtual bool isSessionActive() const = 0;

Q_SIGNALS:
    /// Emitted on the main thread whenever `isRecording` or `isHUDPresented` may have changed.
    void activityChanged();
};

} // namespace quendel
