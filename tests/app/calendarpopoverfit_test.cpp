// The toolbar's calendar popover on the screen the test runs on (ctest runs it at 1× on a
// 1366×768 screen and at 2× on a 1600×1000 one): it fits the screen's available area, leaves its
// button uncovered, and its arrow points at the button. Under a real X server, with screenshots.

#include "appjourney.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarpopover.h"
#include "screenshotfolder.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "window/accountwindowtoolbar.h"
#include "windowclick.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class CalendarPopoverFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        Theme::shared().applyToApplication();
    }

    void TearDown() override
    {
        // The application goes first, while the server and browser it was given still exist. The
        // theme is shared by the whole process and outlives the fixture, so it is put back to
        // Light here: an assertion that ends the test during the dark pass would otherwise leave
        // it dark.
        app.reset();
        Theme::shared().appearance().setColorScheme(ColorScheme::Light);
        processEventsFor(50ms);
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarPopoverFitTest, ThePopoverFitsTheScreenBesideItsButtonWithItsArrowOnIt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    app = std::make_unique<QuendelApp>();
    app->showMainWindow();
    ASSERT_TRUE(signIn(*app, browser));
    QWidget *window = app->mainWindow();
    const QRect screen = window->screen()->availableGeometry();
    // The window as a fitted main window stands: on the screen, as large as it allows.
    window->setMinimumSize(0, 0);
    // Qt holds a widget's size to its minimum, so the minimum is cleared first; otherwise a
    // minimum larger than the screen would keep the window from taking this geometry.
    window->setGeometry(screen);
    auto *view = qobject_cast<AccountView *>(app->mainWindow()->rootView()->currentScreen());
    CalendarToolbarButton *button = nullptr;
    // The condition also fetches the button. The null checks come first in the chain, so a missing
    // view or toolbar makes the wait time out instead of crashing.
    ASSERT_TRUE(waitUntil([&] { return view && view->toolbar() && (button = view->toolbar()->calendarButton()); }));
    ASSERT_TRUE(waitUntil([&] { return !button->upcomingEvents().isEmpty(); }, 20s));
    processEventsFor(300ms);

    for (const auto scheme : {ColorScheme::Dark, ColorScheme::Light}) {
        Theme::shared().appearance().setColorScheme(scheme);
        clickInWindow(button);
        CalendarToolbarPopover *popover = button->popover();
        ASSERT_TRUE(waitUntil([&] { return popover->isVisible(); }));
        processEventsFor(300ms);
        const QRect shown = popover->frameGeometry();
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        // The trace lives until the end of this pass of the loop, so a failure below it is
        // reported with the numbers it was measured against.
        SCOPED_TRACE(QStringLiteral("screen %1×%2 at %3×, popover %4,%5 %6×%7, button %8,%9 %10×%11")
                         .arg(screen.width()).arg(screen.height()).arg(window->devicePixelRatioF())
                         .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                         .arg(anchor.x()).arg(anchor.y()).arg(anchor.width()).arg(anchor.height())
                         .toStdString());
        EXPECT_TRUE(screen.contains(shown)) << "the popover leaves the screen";
        // Both rectangles are in global coordinates. QRect::intersects needs a shared pixel, so a
        // popover that merely touches its button passes.
        EXPECT_FALSE(shown.intersects(anchor)) << "the popover covers its button";
        EXPECT_LE(popover->scrollArea()->height(), CalendarToolbarPopover::maximumScrollHeight);
        // The arrow's tip: the popover's edge facing the button, at the button's centre.
        const int tipY = popover->opensBelow() ? shown.top() : shown.bottom();
        // QRect::bottom() is top + height - 1, so the row next to the button is one further. A
        // button at y 10 with height 30 has its bottom at 39; a popover below it should start at
        // 40, and one pixel of rounding either way is accepted here.
        EXPECT_LE(std::abs(tipY - (popover->opensBelow() ? anchor.bottom() + 1 : anchor.top() - 1)), 1);
        const int reach = CalendarToolbarPopover::arrowHeight / 2;
        // The point is in the popover's own coordinates, because its mask is too: the button's
        // centre less the popover's left edge, and half the arrow's height in from the edge facing
        // the button. With a popover 200 high opening above and a reach of 5, y is 194.
        const QPoint tip(anchor.center().x() - shown.x(), popover->opensBelow() ? reach : shown.height() - 1 - reach);
        // An empty mask means the widget has none and is a plain rectangle, so there is no shape
        // to test and the check passes.
        EXPECT_TRUE(popover->mask().isEmpty() || popover->mask().contains(tip)) << "no arrow at the button";
        // Its own content scrolls where the screen is short.
        EXPECT_TRUE(popover->scrollArea()->isVisible());

        // Grabbing the window renders only its own widgets. The popover is grabbed separately and
        // painted on at the place it has on the screen.
        QImage image = window->grab().toImage();
        {
            QPainter painter(&image);
            const QPoint at = window->mapFromGlobal(shown.topLeft());
            // Clipping to the mask keeps the parts of the popover's rectangle that lie outside its
            // shape from being painted over the window.
            painter.setClipRegion(popover->mask().isEmpty() ? QRegion(popover->rect()).translated(at)
                                                            : popover->mask().translated(at));
            painter.drawPixmap(at, popover->grab());
        }
        const QString path = screenshotFolder()
            + QStringLiteral("/calendar-popover-fit-%1x%2-%3x-%4.png")
                  .arg(screen.width()).arg(screen.height()).arg(window->devicePixelRatioF())
                  .arg(scheme == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        QTest::keyClick(popover, Qt::Key_Escape);
        // The next pass clicks the same button, so the popover must be gone before that click can
        // count as a fresh opening.
        ASSERT_TRUE(waitUntil([&] { return !popover->isVisible(); }));
    }
}

} // namespace
