#pragma once

#include <QMargins>
#include <QProcess>
#include <QRect>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>

class QWidget;

namespace quendel::test {

/// Where the X server shows the top-level `window` (its client area), whatever Qt believes; empty
/// when it cannot tell.
QRect placedOnScreen(const QWidget &window);

/// The frame the window manager has announced for the top-level `window` on the X server
/// (_NET_FRAME_EXTENTS): read there, as Qt keeps the first margins it saw.
QMargins frameOnScreen(const QWidget &window);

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
    /// Runs `during`, then the event loop for `span`, while the window manager gets the processor
    /// only in short slices between pauses of up to 3 ms, as on a busy machine: it answers late, and
    /// may be stopped midway through placing a window.
    void busyWhile(const std::function<void()> &during, std::chrono::milliseconds span);
    /// Runs `during`, then the event loop for `span`, while the window manager is stopped: it
    /// frames, places and maps nothing until the span is over, as one seconds late.
    void stoppedWhile(const std::function<void()> &during, std::chrono::milliseconds span);

private:
    void pause();
    void resume();

    QProcess m_process;
};

/// A test suite under one window manager, started before its first test and stopped after its
/// last; each test fails at once unless it runs on X with the window manager up.
class WindowManagedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { windowManager = new WindowManager; }
    static void TearDownTestSuite()
    {
        delete windowManager;
        windowManager = nullptr;
    }
    void SetUp() override;

    static inline WindowManager *windowManager = nullptr;
};

} // namespace quendel::test
