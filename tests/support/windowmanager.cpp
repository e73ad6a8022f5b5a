/*
 * Reads window geometry straight from the X server and runs openbox as a child process whose
 * scheduling the tests control. The two readers start xwininfo and xprop, wait at most 5 s and
 * parse the text printed. The constructor returns once openbox has announced itself on the root
 * window or the wait has run out. After that, pause and resume send it stop and continue signals:
 * busyWhile alternates them from a second thread, stoppedWhile sends one of each around its span.
 */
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
        // The text after the label, up to the line's end, is the number; a missing label gives an
        // empty string and so 0, which leaves the rectangle empty.
        return answer.section(QLatin1String(name), 1).section(u'\n', 0, 0).trimmed().toInt();
    };
    return QRect(field("Absolute upper-left X:"), field("Absolute upper-left Y:"), field("Width:"), field("Height:"));
}

QMargins frameOnScreen(const QWidget &window)
{
    QProcess property;
    property.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window.winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    if (!property.waitForFinished(5000))
        return {};
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
    const QStringList sides = QString::fromUtf8(property.readAllStandardOutput()).section(u'=', 1).split(u',');
    if (sides.size() != 4)
        return {};
    // xprop's order is left, right, top, bottom, but QMargins takes left, top, right, bottom: "1,
    // 2, 20, 5" becomes QMargins(1, 20, 2, 5).
    return QMargins(sides[0].trimmed().toInt(), sides[2].trimmed().toInt(), sides[1].trimmed().toInt(), sides[3].trimmed().toInt());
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
    // A stopped process does not act on the terminate signal until it is continued.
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
    // Each round of the thread ends in resume, so after the join openbox is left running.
    slicer.join();
}

void WindowManager::stoppedWhile(const std::function<void()> &during, std::chrono::milliseconds span)
{
    pause();
    during();
    processEventsFor(span);
    resume();
}

void WindowManagedTest::SetUp()
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    ASSERT_TRUE(windowManager && windowManager->isRunning()) << "openbox missing (scripts/setup installs it)";
}

} // namespace quendel::test
