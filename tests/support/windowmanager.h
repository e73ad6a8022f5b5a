#pragma once

#include <QProcess>

namespace quendel::test {

/// A window manager (openbox) on the test's X server for as long as the object lives, so windows
/// get the frames, stacking and focus a desktop gives them. Waits until it has announced itself on
/// the root window.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

} // namespace quendel::test
