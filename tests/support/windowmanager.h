#pragma once

#include <QProcess>
#include <gtest/gtest.h>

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
