// The toolbar's calendar button through the whole application against the demo stand-in, on the
// test sound server: the meeting it names, its popover, a meeting picked and recorded from there,
// the connections sheet, "Try Again" after a failed load, and "Open Calendar". Under a real X
// server; the toolbar and the popover are kept as screenshots in light and dark.

#include "appjourney.h"
#include "calendar/calendarconnectionsheet.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarmodel.h"
#include "calendar/calendartoolbarpopover.h"
#include "calendar/capture/calendarcapturestate.h"
#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/recordingdestination.h"
#include "screenshotfolder.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// `window` with the popover drawn where it shows over it, kept as `name`-light.png or -dark.png.
void saveWithPopover(QWidget *window, QWidget *popover, const QString &name)
{
    processEventsFor(300ms);
    QImage image = window->grab().toImage();
    if (popover && popover->isVisible()) {
        QPainter painter(&image);
        painter.drawPixmap(window->mapFromGlobal(popover->mapToGlobal(QPoint(0, 0))), popover->grab());
    }
    const QString path = screenshotFolder() + QStringLiteral("/%1-%2.png")
                                                  .arg(name, Theme::shared().isDark() ? QStringLiteral("dark")
                                                                                      : QStringLiteral("light"));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class CalendarToolbarJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void TearDown() override
    {
        endJourney(app);
    }

    int requests(const char *method, const char *path) const { return int(server.requests(method, path).size()); }


    QAbstractButton *row(CalendarToolbarPopover *popover, const QString &title) const
    {
        for (QAbstractButton *candidate : popover->rows())
            if (candidate->accessibleName().startsWith(title + QStringLiteral(", ")))
                return candidate;
        return nullptr;
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(CalendarToolbarJourneyTest, TheToolbarNamesTheMeetingNowAndItsPopoverRecordsRetriesAndOpensTheCalendar)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
    app = std::make_unique<QuendelApp>();
    app->showMainWindow();
    ASSERT_TRUE(signIn(*app, browser));
    QWidget *window = app->mainWindow();
    CalendarToolbarButton *button = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (button = window->findChild<CalendarToolbarButton *>()) && button->isVisible(); }));
    auto *view = window->findChild<AccountView *>();
    ASSERT_TRUE(view);
    CalendarToolbarModel &model = view->controller()->calendarToolbarModel();

    // The meeting happening now, with its time, named in the toolbar.
    ASSERT_TRUE(waitUntil([&] { return button->title() == QStringLiteral("Product sync"); }, 20s)) << button->title().toStdString();
    ASSERT_TRUE(button->subtitle());
    EXPECT_EQ(server.requests("GET", "/v1/calendar/events").first().queryValue(QStringLiteral("period")), QStringLiteral("upcoming"));
    const QRect twoLineToolbar = button->parentWidget()->geometry();
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        saveWithPopover(window, nullptr, QStringLiteral("calendar-toolbar"));
    }
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);

    // The popover, with four of the demo's meetings.
    ASSERT_TRUE(waitUntil([&] { return !model.isRefreshing(); }));
    clickInWindow(button);
    CalendarToolbarPopover *popover = button->popover();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->inputs().events.size(), 4);
    EXPECT_EQ(popover->sectionLabel()->text(), QStringLiteral("Happening now"));
    EXPECT_EQ(popover->detailTitle()->text(), QStringLiteral("Product sync"));
    EXPECT_EQ(popover->listHeader()->text(), QStringLiteral("Coming up"));
    EXPECT_EQ(popover->rows().size(), 3);
    EXPECT_FALSE(popover->joinButton()->isHidden()) << "the demo meeting has a web address";
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        saveWithPopover(window, popover, QStringLiteral("calendar-toolbar-popover"));
    }
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);

    // A second click on the button closes the popover, and it stays closed.
    clickInWindow(button);
    ASSERT_TRUE(waitUntil([&] { return !button->isPresented(); }));
    processEventsFor(200ms);
    EXPECT_FALSE(button->isPresented());
    clickInWindow(button);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));

    // A meeting picked, then recorded from the popover: the recording is linked to it.
    QAbstractButton *design = row(popover, QStringLiteral("Design review"));
    ASSERT_TRUE(design);
    clickInWindow(design);
    EXPECT_EQ(popover->sectionLabel()->text(), QStringLiteral("Event details"));
    EXPECT_EQ(popover->listHeader()->text(), QStringLiteral("Also on your calendar"));
    saveWithPopover(window, popover, QStringLiteral("calendar-toolbar-popover-picked"));
    ASSERT_TRUE(popover->recordButton()->isEnabled());
    clickInWindow(popover->recordButton());
    EXPECT_FALSE(button->isPresented());
    RecordingViewModel &recording = app->recordingModel();
    ASSERT_TRUE(waitUntil([&] { return recording.isRecording() && !recording.isBusy(); }, 30s))
        << recording.errorMessage().toStdString();
    ASSERT_TRUE(recording.calendar().event());
    EXPECT_EQ(recording.calendar().event()->id, QStringLiteral("demo-event-design"));
    EXPECT_TRUE(waitUntil([&] { return requests("GET", "/v1/calendar/events/demo-event-design") > 0; }));

    // While it records, the popover offers no second recording.
    clickInWindow(button);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->detailTitle()->text(), QStringLiteral("Product sync")) << "a new opening shows the first meeting";
    EXPECT_FALSE(popover->recordButton()->isEnabled());
    EXPECT_EQ(popover->recordButton()->toolTip(), QStringLiteral("Finish your current recording first"));
    await(recording.cancel());

    // The connections sheet from the gear; its close refreshes, which fails once: "Try Again" mends it.
    clickInWindow(popover->connectionsButton());
    EXPECT_FALSE(button->isPresented());
    auto *sheet = qobject_cast<CalendarConnectionSheet *>(button->connectionSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Calendar connections"));
    // The sheet's own load and the refresh the recording's end started are over before the failure
    // is armed, so the one the close starts meets it.
    ASSERT_TRUE(waitUntil([&] { return !sheet->view()->isLoading() && !sheet->view()->isBusy() && !model.isRefreshing(); }));
    const int connectionsBefore = requests("GET", "/v1/calendar/connections");
    server.once("GET", "/v1/calendar/connections", standin::Reply::json(500, {{"message", "Calendar service is down"}}));
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return button->title() == QStringLiteral("Calendar needs a refresh"); }));
    EXPECT_EQ(requests("GET", "/v1/calendar/connections"), connectionsBefore + 1);
    // One line now, in a toolbar of the same height: the window does not jump.
    EXPECT_FALSE(button->subtitle());
    processEventsFor(100ms);
    EXPECT_EQ(button->parentWidget()->geometry(), twoLineToolbar);
    for (const auto scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        Theme::shared().appearance().setColorScheme(scheme);
        saveWithPopover(window, nullptr, QStringLiteral("calendar-toolbar-one-line"));
    }
    Theme::shared().appearance().setColorScheme(ColorScheme::Light);
    clickInWindow(button);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->stateTitle()->text(), QStringLiteral("Your calendar is taking a moment"));
    saveWithPopover(window, popover, QStringLiteral("calendar-toolbar-popover-unavailable"));
    const int eventsBefore = requests("GET", "/v1/calendar/events");
    ASSERT_TRUE(waitUntil([&] { return popover->stateAction()->isEnabled(); }));
    clickInWindow(popover->stateAction());
    ASSERT_TRUE(waitUntil([&] { return button->title() == QStringLiteral("Product sync"); }));
    EXPECT_EQ(requests("GET", "/v1/calendar/events"), eventsBefore + 1);
    EXPECT_TRUE(button->isPresented()) << "\"Try again\" leaves the popover open";
    EXPECT_EQ(popover->sectionLabel()->text(), QStringLiteral("Happening now"));

    // "Open Calendar" shows the calendar in the window.
    clickInWindow(popover->openCalendarButton());
    EXPECT_FALSE(button->isPresented());
    const auto selection = view->controller()->state().sidebarSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->kind, SidebarSelection::Kind::Calendar);
}

} // namespace
