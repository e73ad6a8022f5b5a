// Framed windows on an X server with a window manager (openbox): the window manager draws the title
// bar above and the edges around a window's client area, so a window placed by its client area
// alone at the screen's corner, or as large as the screen, had its title bar off the screen.

#include "testsupport.h"
#include "ui/design/frameonscreen.h"
#include "windowmanager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;

namespace {

using FrameOnScreenTest = WindowManagedTest;

/// The window's frame where the X server shows it, empty until the window manager announced one:
/// Qt's own idea of the frame can stay the client area long after (seen after 20 s under load).
QRect framedOnScreen(const QWidget &window)
{
    const QMargins frame = frameOnScreen(window);
    return frame.isNull() ? QRect() : placedOnScreen(window).marginsAdded(frame);
}

std::string describe(const QRect &rect)
{
    return std::to_string(rect.x()) + ',' + std::to_string(rect.y()) + ' ' + std::to_string(rect.width()) + 'x'
        + std::to_string(rect.height());
}

TEST_F(FrameOnScreenTest, TheFrameAndItsTitleBarLandOnTheScreenWhereverTheClientAreaWasPut)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QRect client;
    } cases[] = {
        {"the whole screen", available},
        {"larger than the screen", available.adjusted(-50, -50, 50, 50)},
        {"past the bottom right", QRect(available.bottomRight() - QPoint(200, 150), QSize(600, 400))},
        {"above the top", QRect(available.left() + 100, available.top() - 300, 600, 400)},
    };
    for (const auto &each : cases) {
        QWidget window;
        window.setWindowTitle(QString::fromLatin1(each.name));
        window.setMinimumSize(200, 150);
        window.setGeometry(each.client);
        FrameOnScreen::keep(window);
        window.show();
        // (The frame, not the exposure, is what counts: a loaded machine may draw late.)
        const bool framed = waitUntil([&] { return !framedOnScreen(window).isEmpty(); }, std::chrono::seconds(20));
        ASSERT_TRUE(framed) << each.name << ": the window manager frames windows";
        EXPECT_TRUE(waitUntil([&] { return available.contains(framedOnScreen(window)); }, std::chrono::seconds(5)))
            << each.name << ": frame " << describe(framedOnScreen(window));
        EXPECT_GT(frameOnScreen(window).top(), 0) << each.name << ": the title bar is above";
    }
}

TEST_F(FrameOnScreenTest, AWindowFramedSecondsLateIsFittedWhenItsFrameArrives)
{
    // The window manager answers only after five seconds: the window is framed long after it was
    // shown, with no event of Qt's in between.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect cases[] = {available, QRect(available.left() + 100, available.top() - 300, 600, 400)};
    for (const QRect &client : cases) {
        QWidget window;
        window.setMinimumSize(200, 150);
        window.setGeometry(client);
        FrameOnScreen::keep(window);
        windowManager->stoppedWhile(
            [&] {
                window.show();
                processEventsFor(std::chrono::seconds(5));
                EXPECT_TRUE(framedOnScreen(window).isEmpty()) << "framed while the window manager was stopped";
            },
            std::chrono::milliseconds(0));
        ASSERT_TRUE(waitUntil([&] { return !framedOnScreen(window).isEmpty(); }, std::chrono::seconds(20)))
            << "the window manager frames the window once it runs";
        EXPECT_TRUE(waitUntil([&] { return available.contains(framedOnScreen(window)); }, std::chrono::seconds(10)))
            << describe(client) << ": frame " << describe(framedOnScreen(window));
    }
}

TEST_F(FrameOnScreenTest, AWindowTheUserLeavesPartlyOffTheScreenStaysWhereTheyPutIt)
{
    // Only the placement at showing is corrected: a later move is the user's.
    QWidget window;
    window.setGeometry(200, 200, 500, 300);
    FrameOnScreen::keep(window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !framedOnScreen(window).isEmpty(); }, std::chrono::seconds(20)));
    processEventsFor(std::chrono::milliseconds(300));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(available.right() - 100, 300);
    ASSERT_TRUE(waitUntil([&] { return framedOnScreen(window).left() == available.right() - 100; }, std::chrono::seconds(5)))
        << describe(framedOnScreen(window));
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(framedOnScreen(window).left(), available.right() - 100);
}

} // namespace
