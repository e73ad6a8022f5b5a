#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace quendel {

/// Tells its owner whether the screen is being shared or recorded right now. While started it
/// samples its reader four times a second on the main thread and signals only changes.
class ScreenSharingMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool screenSharing READ isScreenSharing NOTIFY screenSharingChanged)
public:
    using Reader = std::function<bool()>;

    /// `readSharingState` must answer at once; the default is the desktop's own answer.
    explicit ScreenSharingMonitor(Reader readSharingState = {}, QObject *parent = nullptr);

    bool isScreenSharing() const { return m_isScreenSharing; }
    bool isStarted() const { return m_timer != nullptr; }

    /// Samples at once, then every 0.25 s; a second call only samples.
    void start();
    /// Ends the sampling and clears the answer without signalling; the owner re-reads it itself.
    void stop();
    void tick();

Q_SIGNALS:
    void screenSharingChanged();

private:
    Reader m_readSharingState;
    bool m_isScreenSharing = false;
    std::unique_ptr<QTimer> m_timer;
};

} // namespace quendel
