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
        const bool framed = waitUntil([&] { return window.frameGeometry() != window.geometry(); }, std::chrono::seconds(20));
        ASSERT_TRUE(framed) << each.name << ": the window manager frames windows";
        EXPECT_TRUE(waitUntil([&] { return available.contains(window.frameGeometry()); }, std::chrono::seconds(5)))
            << each.name << ": frame " << window.frameGeometry().x() << ',' << window.frameGeometry().y() << ' '
            << window.frameGeometry().width() << 'x' << window.frameGeometry().height();
        EXPECT_GT(window.geometry().top(), window.frameGeometry().top()) << each.name << ": the title bar is above";
    }
}

TEST_F(FrameOnScreenTest, AWindowTheUserLeavesPartlyOffTheScreenStaysWhereTheyPutIt)
{
    // Only the placement at showing is corrected: a later move is the user's.
    QWidget window;
    window.setGeometry(200, 200, 500, 300);
    FrameOnScreen::keep(window);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry() != window.geometry(); }, std::chrono::seconds(20)));
    processEventsFor(std::chrono::milliseconds(300));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.move(available.right() - 100, 300);
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry().left() == available.right() - 100; }, std::chrono::seconds(5)));
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(window.frameGeometry().left(), available.right() - 100);
}

} // namespace
