#include "platform/screensharingmonitor.h"

#include "testsupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quendel;
using std::chrono::milliseconds;

namespace {

/// The desktop's answer as the test sets it, counting how often it is read.
struct FakeDesktop {
    bool sharing = false;
    int reads = 0;
    ScreenSharingMonitor::Reader reader()
    {
        return [this] {
            ++reads;
            return sharing;
        };
    }
};

} // namespace

TEST(ScreenSharingMonitor, SignalsOnlyChangesOfTheAnswer)
{
    FakeDesktop desktop;
    ScreenSharingMonitor monitor(desktop.reader());
    QSignalSpy changes(&monitor, &ScreenSharingMonitor::screenSharingChanged);

    monitor.start();
    EXPECT_EQ(desktop.reads, 1);
    EXPECT_FALSE(monitor.isScreenSharing());

    desktop.sharing = true;
    ASSERT_TRUE(test::waitUntil([&] { return monitor.isScreenSharing(); }));
    const int readsAtChange = desktop.reads;
    ASSERT_TRUE(test::waitUntil([&] { return desktop.reads >= readsAtChange + 3; }));
    EXPECT_EQ(changes.size(), 1);

    desktop.sharing = false;
    ASSERT_TRUE(test::waitUntil([&] { return !monitor.isScreenSharing(); }));
    EXPECT_EQ(changes.size(), 2);
}

TEST(ScreenSharingMonitor, SecondStartOnlySamplesAgain)
{
    FakeDesktop desktop;
    ScreenSharingMonitor monitor(desktop.reader());
    QSignalSpy changes(&monitor, &ScreenSharingMonitor::screenSharingChanged);

    monitor.start();
    desktop.sharing = true;
    monitor.start();

    EXPECT_EQ(desktop.reads, 2);
    EXPECT_TRUE(monitor.isScreenSharing());
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(monitor.findChildren<QTimer *>().size(), 1);
}

TEST(ScreenSharingMonitor, StopClearsTheAnswerSilentlyAndEndsSampling)
{
    FakeDesktop desktop{true};
    ScreenSharingMonitor monitor(desktop.reader());
    monitor.start();
    ASSERT_TRUE(monitor.isScreenSharing());
    QSignalSpy changes(&monitor, &ScreenSharingMonitor::screenSharingChanged);

    monitor.stop();
    const int readsAtStop = desktop.reads;
    test::processEventsFor(milliseconds(600));

    EXPECT_FALSE(monitor.isScreenSharing());
    EXPECT_FALSE(monitor.isStarted());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_EQ(desktop.reads, readsAtStop);
}

TEST(ScreenSharingMonitor, ReleasedWhileStartedSamplesNoMore)
{
    FakeDesktop desktop;
    auto monitor = std::make_unique<ScreenSharingMonitor>(desktop.reader());
    monitor->start();
    ASSERT_TRUE(test::waitUntil([&] { return desktop.reads >= 2; }));

    monitor.reset();
    const int readsAtRelease = desktop.reads;
    test::processEventsFor(milliseconds(600));

    EXPECT_EQ(desktop.reads, readsAtRelease);
}
