#include "windowmanager.h"

#include "testsupport.h"

#include <QGuiApplication>
#include <QWidget>
#include <atomic>
#include <csignal>
#include <random>
#include <thread>

namespace quendel::test {

QRect placedOnScreen(const QWidget &window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window.winId())});
    if (!info.waitForFinished(5000))
        return {};
    const QString answer = QString::fromUtf8(info.readAllStandardOutput());
    const auto field = [&](const char *name) {
        return answer.section(QLatin1String(name), 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
}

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
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(3000))
        m_process.kill();
    m_process.waitForFinished(1000);
}

void WindowManager::pause()
{
    ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void WindowManager::resume()
{
    ::kill(pid_t(m_process.processId()), SIGCONT);
}

void WindowManager::busyWhile(const std::function<void()> &during, std::chrono::milliseconds span)
{
    std::atomic<bool> busy = true;
    std::thread slicer([this, &busy] {
        std::mt19937 random(std::random_device{}());
        while (busy) {
            pause();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            resume();
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        }
    });
    during();
    processEventsFor(span);
    busy = false;
    slicer.join();
}

void WindowManagedTest::SetUp()
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    ASSERT_TRUE(windowManager && windowManager->isRunning()) << "openbox missing (scripts/setup installs it)";
}

} // namespace quendel::test
