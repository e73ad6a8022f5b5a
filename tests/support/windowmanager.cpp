#include "windowmanager.h"

#include "testsupport.h"

#include <QGuiApplication>

namespace quendel::test {

WindowManager::WindowManager()
{
    m_process.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    m_process.waitForStarted();
    waitUntil([] {
        QProcess probe;
        probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        probe.waitForFinished(2000);
        return probe.readAllStandardOutput().contains("window id");
    }, std::chrono::seconds(15));
    processEventsFor(std::chrono::milliseconds(200));
}

WindowManager::~WindowManager()
{
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

void WindowManagedTest::SetUp()
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    ASSERT_TRUE(windowManager && windowManager->isRunning()) << "openbox missing (scripts/setup installs it)";
}

} // namespace quendel::test
