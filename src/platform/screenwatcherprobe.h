#pragma once

#include "core/serialworker.h"

#include <QString>
#include <atomic>

namespace quendel {

/// Finds out, off the main thread, whether a screencast stream of the desktop is being watched:
/// a PipeWire video stream of the screen that is running, as `pw-dump` lists it. Where no such
/// tool or server exists the answer stays "not watched".
class ScreenWatcherProbe {
public:
    /// `program` is the `pw-dump` executable to run.
    explicit ScreenWatcherProbe(QString program);

    /// The last answer, without waiting; asks for a fresh one unless one is already on its way.
    bool isWatcherPresent();

    /// Whether a `pw-dump` listing holds a running screencast stream. Camera sources do not count.
    static bool listsRunningScreencast(const QByteArray &dump);

private:
    void refresh();

    QString m_program;
    std::atomic<bool> m_present{false};
    std::atomic<bool> m_refreshing{false};
    // Last, so it finishes its work before the state that work writes goes away.
    SerialWorker m_worker;
};

/// The desktop's answer for the process: false where it cannot be known. Never blocks.
bool isScreenWatcherPresent();

} // namespace quendel
