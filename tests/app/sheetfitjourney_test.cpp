// Sheets that show outside titles and names, on small screens under a window manager (ctest runs
// it at 1× on 1366×768 and at 2× on 1600×1000): a meeting whose invitation carries an 80-line
// title, an 80-line place and many people, and a calendar account with an 80-line name. Each sheet
// stays within the screen with its actions in reach, and a menu or question opened from a sheet
// opens beside its control. Through the whole application against the stand-in, with screenshots.

#include "appjourney.h"
#include "collections/collectioneditortile.h"
#include "collections/collectioneditortilegrid.h"
#include "collections/collectioneditorview.h"
#include "calendar/calendaragendaeventrow.h"
#include "calendar/calendaragendapanel.h"
#include "calendar/calendarconnectionpanel.h"
#include "calendar/calendarconnectionsheet.h"
#include "calendar/calendarelidedlabel.h"
#include "calendar/calendareventdetail.h"
#include "calendar/calendarview.h"
#include "recording/audiofixtures.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "recording/recordingdestination.h"
#include "screenshotfolder.h"
#include "transcripts/librarypanel/librarypaneldelegate.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "ui/design/theme.h"
#include "window/accountview.h"
#include "windowclick.h"
#include "windowmanager.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

/// `count` numbered lines of `line`, as a sender may write them.
std::string manyLines(const char *line, int count)
{
    std::string text;
    // The line break goes between lines, not after the last one, so a count of 80 gives 79 breaks
    // and a text ending in " 80". The tooltip check in the event test looks for that last number.
    for (int index = 1; index <= count; ++index)
        text += std::string(line) + ' ' + std::to_string(index) + (index < count ? "\n" : "");
    return text;
}

// Gives position and size for failure messages: a 300 by 200 rectangle at 10, 20 reads "10,20
// 300x200".
std::string printed(const QRect &rect)
{
    return std::to_string(rect.x()) + ',' + std::to_string(rect.y()) + ' ' + std::to_string(rect.width()) + 'x'
        + std::to_string(rect.height());
}

// Maps the widget's own top-left corner to global coordinates, so a control nested deep in a sheet
// can be compared with the screen, a menu or another window. For a window this leaves out the
// title bar and edges; expectOnScreen uses frameGeometry for those.
QRect globalRect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Runs the whole application against a local server. A test registers its own replies first and
// then calls start(), because the application can ask for them as soon as it is signed in. The
// application is declared last, so it would be destroyed before the browser handler and the server
// it talks to.
class SheetFitJourneyTest : public WindowManagedTest {
protected:
    // The base set-up runs inside ASSERT_NO_FATAL_FAILURE because a failed ASSERT there returns
    // from that function alone, and this one would carry on without a window manager. The server
    // listens before the application is pointed at it. The recordings folder is emptied so that
    // recordings of an earlier run don't show up in this one.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(WindowManagedTest::SetUp());
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        Theme::shared().applyToApplication();
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void TearDown() override
    {
        endJourney(app);
    }

    // Returns once the signed-in view exists, which is what the tests reach their sheets through.
    // Its ASSERTs end this method alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    void start()
    {
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->mainWindow()));
        ASSERT_TRUE(signIn(*app, browser));
        ASSERT_TRUE(waitUntil([&] { return accountView() != nullptr; }));
    }

    // Null until the signed-in view has been built; start() waits for exactly that, so tests may
    // dereference it afterwards.
    AccountView *accountView() const { return app->mainWindow()->findChild<AccountView *>(); }
    // The screen less what panels and docks reserve, asked anew at each call. A sheet that slides
    // under a reserved edge therefore fails, even though it lies within the screen's full
    // geometry.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    /// What the screen shows, kept as `name` with the screen's size and scale.
    static void saveScreen(const QString &name)
    {
        // Gives pending layout and painting time to reach the screen before the picture is taken.
        processEventsFor(300ms);
        const QScreen *screen = QGuiApplication::primaryScreen();
        // Yields for example "sheet-fit-event-detail-1366x768-scale1.png". Qt gives the geometry
        // in device-independent pixels, which shrink as the scale grows, so the scale is part of
        // the name to keep the runs apart. An unset scale factor counts as 1.
        const QString path = screenshotFolder()
            + QStringLiteral("/%1-%2x%3-scale%4.png")
                  .arg(name)
                  .arg(screen->geometry().width())
                  .arg(screen->geometry().height())
                  .arg(qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")));
        // Window 0 stands for the whole screen, so the picture also holds the frames and whatever
        // else is open around the sheet. A folder that can't be written to fails the test here,
        // with the path in the message.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(path)) << path.toStdString();
    }

    /// `window` lies on the screen, title bar and edges included.
    static void expectOnScreen(const QWidget *window, const char *what)
    {
        // A frame that touches the border still counts as inside. The check doesn't end the test,
        // so the later checks still report.
        EXPECT_TRUE(available().contains(window->frameGeometry()))
            << what << ": " << printed(window->frameGeometry()) << " on " << printed(available());
    }

    /// `control` shows on the screen inside its window, and a click at its place reaches it.
    static void expectReachable(QWidget *control, const char *what)
    {
        // Fatal, since the lines below dereference the control. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on to click a control that isn't there.
        ASSERT_TRUE(control && control->isVisible()) << what;
        const QRect shown = globalRect(control);
        EXPECT_TRUE(available().contains(shown)) << what << ": " << printed(shown);
        EXPECT_TRUE(globalRect(control->window()).contains(shown)) << what << " lies outside its window";
        // The rectangles above can't tell whether something else lies over the control or a scroll
        // area clips it. This asks which widget really sits at that place, and it must be the
        // control itself.
        EXPECT_EQ(widgetHitAt(control), control) << what << " is covered";
    }

    standin::StandinServer server;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

// Opens the event from the agenda, checks the sheet's fit, then starts a recording from it, so
// that the buttons are shown to work as well as to be in view.
TEST_F(SheetFitJourneyTest, AMeetingWithAnEightyLineTitleOpensInASheetThatFitsAndStillRecords)
{
    // The recording at the end of this test needs sound from the monitor source, so the test first
    // waits up to 20 seconds for it to deliver. A slow audio service then fails here and not in
    // the middle of the journey.
    ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    json people = json::array();
    for (int index = 1; index <= 30; ++index)
        people.push_back({{"name", "Guest " + std::to_string(index)}, {"response_status", "accepted"}, {"is_self", false}});
    // The meeting began ten minutes ago (600 seconds) and ends in an hour (3600 seconds), so it is
    // under way whenever the test runs. Long title, long place and 30 guests together would make
    // an unbounded sheet far taller than the screen.
    const json meeting = {{"id", "long-invitation"},
                          {"title", manyLines("An agenda line of the invitation", 80)},
                          {"start_at", now - 600},
                          {"end_at", now + 3600},
                          {"all_day", false},
                          {"account_email", "demo@example.invalid"},
                          {"eligible_for_reminder", true},
                          {"is_solo", false},
                          {"location", manyLines("Building, floor and room", 80)},
                          {"meeting_url", "https://meet.example.invalid/long"},
                          {"participants", people}};
    // The agenda and the sheet ask separately, so the same meeting is served on the list route and
    // on the route of one event. Both are in place before start().
    server.on("GET", "/v1/calendar/events", standin::Reply::json(200, {{"events", json::array({meeting})}}));
    server.on("GET", "/v1/calendar/events/{id}",
              standin::Reply::json(200, {{"event", meeting}, {"recordings", json::array()}}));
    ASSERT_NO_FATAL_FAILURE(start());
    CalendarView *agenda = openCalendarFromToolbar(*accountView());
    ASSERT_TRUE(agenda);
    CalendarAgendaEventRow *row = nullptr;
    // The empty check comes before first(), which needs a non-empty list. The lambda also leaves
    // the row it found in the outer variable, for the click below.
    ASSERT_TRUE(waitUntil([&] {
        return !agenda->panel()->rows().isEmpty() && (row = agenda->panel()->rows().first())->openButton()->isVisible();
    }));
    clickInWindow(row->openButton());
    CalendarEventDetail *detail = agenda->detailSheet();
    ASSERT_TRUE(detail);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(detail));
    // The sheet can be on screen while its event is still being fetched. Measuring before loading
    // ends would judge a sheet without its long content.
    ASSERT_TRUE(waitUntil([&] { return !detail->isLoading(); }));
    processEventsFor(300ms);

    expectOnScreen(detail, "the event sheet");
    // Two line breaks are three lines at most, against 79 breaks in the title that was served.
    EXPECT_LE(detail->titleLabel()->text().count(u'\n'), 2) << "a few lines of the title";
    EXPECT_TRUE(detail->titleLabel()->text().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(detail->titleLabel()->toolTip().contains(QStringLiteral("invitation 80"))) << "the whole title";
    // A scroll bar with a maximum above zero has content taller than its viewport, so the long
    // part scrolls inside the sheet and doesn't stretch it.
    EXPECT_GT(detail->body()->verticalScrollBar()->maximum(), 0) << "the place and the people scroll";
    ASSERT_NO_FATAL_FAILURE(expectReachable(detail->doneButton(), "Done"));
    ASSERT_NO_FATAL_FAILURE(expectReachable(detail->startRecordingButton(), "Start recording"));
    ASSERT_NO_FATAL_FAILURE(expectReachable(detail->joinButton(), "Join meeting"));
    saveScreen(QStringLiteral("sheet-fit-event-detail"));

    clickInWindow(detail->startRecordingButton());
    RecordingViewModel &model = app->recordingModel();
    // Waits for both conditions, because recording may be reported while the start is still being
    // completed. The model's error text is printed when 30 seconds are not enough.
    ASSERT_TRUE(waitUntil([&] { return model.isRecording() && !model.isBusy(); }, 30s)) << model.errorMessage().toStdString();
    ASSERT_TRUE(model.calendar().event());
    // The recording must carry the event whose sheet started it, not just any recording state.
    EXPECT_EQ(model.calendar().event()->id, QStringLiteral("long-invitation"));
    // The recording panel, a window of its own, fits too.
    QWidget *hud = app->recordingHUD().view() ? app->recordingHUD().view()->window() : nullptr;
    ASSERT_TRUE(hud);
    // The view can exist before its window is shown, so having the pointer isn't enough to measure
    // it.
    ASSERT_TRUE(waitUntil([&] { return hud->isVisible(); }));
    processEventsFor(300ms);
    expectOnScreen(hud, "the recording panel");
    // Starting the recording must not have pushed the main window off the screen either.
    expectOnScreen(app->mainWindow(), "the main window");
}

TEST_F(SheetFitJourneyTest, TheConnectionSheetWithAnEightyLineAccountNameFitsAndItsQuestionsOpenBesideTheirControl)
{
    const json longName = {{"id", 77}, {"display_name", manyLines("Shared calendar", 80)}, {"token_health", "active"}};
    // One account and the preferences come in a single reply, again registered before start() so
    // that the first request for connections already gets the long name.
    server.on("GET", "/v1/calendar/connections",
              standin::Reply::json(200, {{"accounts", json::array({longName})},
                                         {"preferences",
                                          {{"reminders_enabled", true},
                                           {"speaker_names_enabled", true},
                                           {"event_title_enabled", false}}}}));
    ASSERT_NO_FATAL_FAILURE(start());
    CalendarView *agenda = openCalendarFromToolbar(*accountView());
    ASSERT_TRUE(agenda);
    clickInWindow(agenda->panel()->settingsButton());
    // The cast gives null both when no sheet is open and when it is of another type, and the next
    // line catches either.
    auto *sheet = qobject_cast<CalendarConnectionSheet *>(agenda->connectionSheet());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    CalendarConnectionPanel *panel = sheet->view()->panel();
    // The served account makes one row. Until it appears, the sheet is without the long name that
    // this test is about.
    ASSERT_TRUE(waitUntil([&] { return panel->accountRows().size() == 1; }));
    processEventsFor(300ms);
    expectOnScreen(sheet, "the connection sheet");
    ASSERT_NO_FATAL_FAILURE(expectReachable(panel->doneButton(), "Done"));
    saveScreen(QStringLiteral("sheet-fit-calendar-connections"));

    // The account's "…" menu opens under its button, and Disconnect's question over the sheet.
    const CalendarConnectionPanel::AccountRow &account = panel->accountRows().first();
    // The long name can take up enough room to leave the button outside the scroll area's visible
    // part, where a click wouldn't reach it.
    panel->scrollArea()->ensureWidgetVisible(account.menuButton);
    processEventsFor(100ms);
    ASSERT_NO_FATAL_FAILURE(expectReachable(account.menuButton, "the account's menu button"));
    const QRect button = globalRect(account.menuButton);
    QRect menuShown;
    // The callback runs while the menu is open. It must note the menu's place before clicking
    // Disconnect, because that click closes the menu and the geometry is needed for the checks
    // below.
    ASSERT_TRUE(clickOpeningMenu(account.menuButton, [&](QMenu *menu) {
        menuShown = menu->frameGeometry();
        clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(account.disconnect).center());
    }));
    // QRect::bottom() is y + height - 1, so the extra 1 gives the first row under the button. A
    // button at y 100 with height 30 has bottom 129; the menu should start at 130, and 122 to 138
    // is accepted.
    EXPECT_LE(qAbs(menuShown.top() - (button.bottom() + 1)), 8)
        << "menu " << printed(menuShown) << " under button " << printed(button);
    // Sideways the menu may shift by up to its own width, which leaves room for a menu moved over
    // to stay on a small screen.
    EXPECT_LE(qAbs(menuShown.left() - button.left()), menuShown.width()) << printed(menuShown) << " by " << printed(button);
    QMessageBox *question = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (question = sheet->view()->disconnectConfirmation()) && question->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
    processEventsFor(300ms);
    // Compares the question's centre with the sheet, so a question larger than the sheet may stick
    // out as long as it is centred over it.
    EXPECT_TRUE(sheet->geometry().contains(question->geometry().center()))
        << "question " << printed(question->geometry()) << " over sheet " << printed(sheet->geometry());
    expectOnScreen(question, "Disconnect's question");
    saveScreen(QStringLiteral("sheet-fit-calendar-disconnect"));
    QTest::keyClick(question, Qt::Key_Escape);
}

} // namespace

namespace {

// Covers a sheet that may be taller than a small screen: what is cut off must be reachable by
// scrolling while Save stays in place.
TEST_F(SheetFitJourneyTest, TheCreateCollectionSheetFitsAndScrollsToItsLastRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    LibraryPanelView *library = nullptr;
    // Looks for a library view that is visible, since the account view may hold hidden ones too.
    // The result stays in the outer variable, so once one is found later calls return true.
    const auto shownLibrary = [&] {
        for (LibraryPanelView *view : accountView()->findChildren<LibraryPanelView *>())
            if (view->isVisible())
                library = view;
        return library != nullptr;
    };
    // A narrow window starts with its sidebar folded away: the user shows it (View › Show Sidebar).
    if (!waitUntil(shownLibrary, 3s)) {
        // The action is found by its object name; renaming it in the application breaks this step.
        auto *toggle = app->mainWindow()->findChild<QAction *>(QStringLiteral("toggleSidebarAction"));
        ASSERT_NE(toggle, nullptr);
        toggle->trigger();
    }
    // Passes at once if the first wait already found the list; otherwise it waits for the sidebar
    // that was just unfolded.
    ASSERT_TRUE(waitUntil(shownLibrary)) << "no library list on screen";
    // An unchecked cast: it holds as long as the library view is given a LibraryPanelModel.
    auto *model = static_cast<LibraryPanelModel *>(library->model());
    int heading = -1;
    // A negative row means the heading isn't in the model yet, and such an index would have no
    // rectangle to click.
    ASSERT_TRUE(waitUntil([&] { return (heading = model->rowOf(LibraryPanelItemKind::CollectionsHeading)) >= 0; }));
    // The delegate works out the button's rectangle from the row's rectangle, which visualRect
    // gives in viewport coordinates. The click therefore has to go to the viewport and not to the
    // view.
    clickInWindow(library->viewport(), Qt::LeftButton, {},
                  LibraryPanelDelegate::createButtonRect(library->visualRect(model->index(heading))).center());
    CollectionEditorView *editor = nullptr;
    // The editor is a window of its own, so it is looked for among the top-level widgets and not
    // under the main window. Hidden editors are passed over.
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<CollectionEditorView *>(window); found && found->isVisible())
                editor = found;
        return editor != nullptr;
    }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    processEventsFor(300ms);
    expectOnScreen(editor, "the collection sheet");
    ASSERT_NO_FATAL_FAILURE(expectReachable(editor->saveButton(), "Save"));
    ASSERT_NO_FATAL_FAILURE(expectReachable(editor->nameField(), "the name field"));
    saveScreen(QStringLiteral("sheet-fit-create-collection"));

    // Whatever the screen cuts off scrolls into view: the last icon row, and the end of the sheet.
    editor->body()->ensureWidgetVisible(editor->iconGrid()->tiles().last());
    processEventsFor(100ms);
    ASSERT_NO_FATAL_FAILURE(expectReachable(editor->iconGrid()->tiles().last(), "the last icon"));
    QScrollBar *scroller = editor->body()->verticalScrollBar();
    // The last icon may come into view without the sheet being scrolled to its end, so this goes
    // on to the very bottom, where the colours are checked.
    scroller->setValue(scroller->maximum());
    processEventsFor(100ms);
    ASSERT_NO_FATAL_FAILURE(expectReachable(editor->colorGrid()->tiles().last(), "the last colour"));
    // Save was reachable before scrolling; the same must hold at the bottom, so it may not move
    // away with the body.
    ASSERT_NO_FATAL_FAILURE(expectReachable(editor->saveButton(), "Save after scrolling"));
    editor->reject();
}

} // namespace
