/*
 * Exercises the window's toolbar by clicking its buttons and reading what they show. The toolbar
 * stands between the window controller, which supplies the selection, the transcript's detail and
 * the calendar, and a recording model, which supplies the phase, the elapsed time and whether it
 * is busy. The tests change one of these and read the buttons, or click a button and read the
 * models. Controller and recording run on separate clocks, so advancing the recording's time does
 * not bring the controller's polls. The toolbar is built from both and is therefore created last
 * and taken down first.
 */
#include "window/accountwindowtoolbar.h"

#include "../recording/hud/hudtestsupport.h"
#include "calendar/calendartoolbarbutton.h"
#include "calendar/calendartoolbarmodel.h"
#include "calendar/calendartoolbarpopover.h"
#include "recording/hud/recordingactivitybar.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/readerheadercontrols.h"
#include "transcripts/readerpane/toolbarcontrol.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/translationmenu.h"
#include "ui/design/workspaceactionbutton.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/recordtoolbarbutton.h"
#include "window/transcriptviewswitcher.h"
#include "windowfixture.h"

#include <QDialog>
#include <QMainWindow>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

class AccountWindowToolbarTest : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
        recording = models.makeViewModel();
        // The callback brings back the plain transcript. It reaches the view switcher through the
        // controller when called, not now, so the controller has to be alive whenever the toolbar
        // may call it.
        toolbar = std::make_unique<AccountWindowToolbar>(
            *controller, *recording, [this] { controller->viewSwitcher().selectTranscriptTab(); }, openSheet);
        toolbar->show();
    }

    void TearDown() override
    {
        // The reverse of the order of creation: the toolbar goes before the recording model and
        // the controller it was built from.
        toolbar.reset();
        recording.reset();
        controller.reset();
        // Gives work that is still queued a turn while the fixture's server, client and store
        // exist.
        processEventsFor(20ms);
    }

    /// What the record button shows now, in the order of the table rows.
    struct Shown {
        QString title;
        QString symbol;
        // The address of the palette's colour, not a copy. Comparing addresses tells which palette
        // entry the button uses, even if two entries had the same value.
        const DynamicColor *tint;
        QString tooltip;
        bool enabled;
    };
    // Copies the button's texts and state at one moment, so a snapshot taken inside a callback can
    // be checked after the model has moved on.
    Shown shown() const
    {
        RecordToolbarButton &button = *toolbar->recordButton();
        return {button.title(), button.symbolName(), &button.tint(), button.toolTip(), button.isEnabled()};
    }

    // Declared before the recording model, and so destroyed after it: the fakes and the clock
    // behind that model live in here.
    HUDModels models;
    int sheetsOpened = 0;
    // Takes the place of the real connections sheet. open() returns at once, where exec() would
    // block the test until the sheet closed. The sheet deletes itself on closing, so its pointer
    // must not be used after that.
    const CalendarToolbarButton::ConnectionSheetOpener openSheet = [this](QWidget *parent) {
        auto *sheet = new QDialog(parent);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        ++sheetsOpened;
        return sheet;
    };
    std::unique_ptr<AccountViewController> controller;
    std::unique_ptr<RecordingViewModel> recording;
    std::unique_ptr<AccountWindowToolbar> toolbar;
};

TEST_F(AccountWindowToolbarTest, TheRecordButtonFollowsTheRecordingModel)
{
    const Shown idle = shown();
    EXPECT_EQ(idle.title, QStringLiteral("Start Recording"));
    EXPECT_EQ(idle.symbol, QStringLiteral("record.circle"));
    EXPECT_EQ(idle.tint, &palette::workspaceAccentColor);
    EXPECT_EQ(idle.tooltip, QStringLiteral("Start recording"));
    EXPECT_TRUE(idle.enabled);
    EXPECT_EQ(toolbar->recordButton()->accessibleName(), idle.title);
    EXPECT_TRUE(toolbar->canStartCalendarRecording());

    // A click is the primary action: idle starts a recording.
    toolbar->recordButton()->click();
    ASSERT_TRUE(waitUntil([&] { return recording->isRecording() && !recording->isBusy(); }));
    // The elapsed time follows the recording's own clock: 5 min 7 s are 307 s, shown as 05:07, and
    // one second more gives 05:08.
    models.clock.advance(5min + 7s);
    ASSERT_TRUE(waitUntil([&] { return shown().title == QStringLiteral("Stop 05:07"); })) << shown().title.toStdString();
    const Shown stopping = shown();
    EXPECT_EQ(stopping.symbol, QStringLiteral("stop.fill"));
    EXPECT_EQ(stopping.tint, &palette::workspaceRecordingColor);
    EXPECT_EQ(stopping.tooltip, QStringLiteral("Stop recording"));
    EXPECT_TRUE(stopping.enabled);
    EXPECT_FALSE(toolbar->canStartCalendarRecording()) << "a recording runs";
    models.clock.advance(1s);
    EXPECT_TRUE(waitUntil([&] { return shown().title == QStringLiteral("Stop 05:08"); })) << "the time runs on";

    // While the pause is under way the model is busy: the button waits.
    std::optional<Shown> whilePausing;
    // Starts as true so that the later check for false passes only if the callback really ran and
    // found the calendar blocked.
    bool calendarWhilePausing = true;
    // The fake session reports each call as it is made, which lets the test look at the button in
    // the middle of the pause. Once the await below returns, the busy phase is over.
    models.session().onCall = [&](const char *call) {
        if (std::string_view(call) == "pause") {
            whilePausing = shown();
            calendarWhilePausing = toolbar->canStartCalendarRecording();
        }
    };
    await(recording->pause());
    ASSERT_TRUE(whilePausing);
    EXPECT_FALSE(whilePausing->enabled);
    EXPECT_FALSE(calendarWhilePausing);

    // A send is busy throughout, yet during its upload the button offers the HUD.
    std::optional<Shown> whileUploading;
    // Starts as false for the same reason: only the callback can turn it true.
    bool busyWhileUploading = false;
    // Qt runs slots in the order they were connected. This one is connected after the toolbar was
    // built, so slots the toolbar connected to the same signal at its creation have already
    // updated the button.
    QObject::connect(recording.get(), &RecordingViewModel::hudStateChanged, toolbar.get(), [&] {
        // The check for an empty snapshot limits this to the first upload signal, so the button is
        // clicked once even if the state is announced again.
        if (recording->hudState() == RecordingHUDState::Uploading && !whileUploading) {
            whileUploading = shown();
            busyWhileUploading = recording->isBusy();
            // The HUD can return by being brought forward or by being presented anew. The sum
            // rises in either case, so the test does not depend on which one happens.
            const int before = models.fakeHUD.broughtForward + models.fakeHUD.presents;
            toolbar->recordButton()->click();
            EXPECT_GT(models.fakeHUD.broughtForward + models.fakeHUD.presents, before) << "the HUD comes back";
        }
    });
    await(recording->send());
    ASSERT_TRUE(whileUploading);
    EXPECT_TRUE(busyWhileUploading);
    EXPECT_EQ(whileUploading->title, QStringLiteral("Recording Status"));
    EXPECT_EQ(whileUploading->tint, &palette::workspaceAccentColor);
    EXPECT_EQ(whileUploading->tooltip, QStringLiteral("Start recording"));
    EXPECT_TRUE(whileUploading->enabled);
}

TEST_F(AccountWindowToolbarTest, WithoutADetailTranslateAndMoreAreDisabledAndThereIsNoAudioButton)
{
    processEventsFor(20ms);
    ReaderHeaderControls *header = toolbar->headerControls();
    // isHidden() tells whether the widget itself is hidden, whatever its parents do, while
    // isVisible() also needs the parents on screen. The latter works here because SetUp() shows
    // the toolbar.
    EXPECT_TRUE(toolbar->showFullTranscriptButton()->isHidden());
    EXPECT_TRUE(header->audioControl()->isHidden());
    EXPECT_TRUE(header->translationMenu()->isVisible());
    EXPECT_TRUE(header->moreActionsControl()->isVisible());
    EXPECT_FALSE(header->moreActionsControl()->button()->isEnabled());
    EXPECT_FALSE(header->translationMenu()->findChild<QToolButton *>()->isEnabled());
    EXPECT_TRUE(toolbar->activityBar()->isHidden()) << "nothing to report";

    // With a detail loaded both become usable, and the service's audio offers its button.
    await(controller->start());
    TranscriptListViewModel &list = controller->transcriptsModel();
    // Enabling is tied to the detail, not to the selection alone, so the test waits for the detail
    // before it looks at the buttons.
    list.selectTranscript(list.transcripts().first(), false);
    ASSERT_TRUE(waitUntil([&] { return controller->hasLoadedDetail(); }));
    EXPECT_TRUE(waitUntil([&] { return header->moreActionsControl()->button()->isEnabled(); }));
    EXPECT_TRUE(header->translationMenu()->findChild<QToolButton *>()->isEnabled());
    EXPECT_TRUE(waitUntil([&] { return !header->audioControl()->isHidden(); }));
}

TEST_F(AccountWindowToolbarTest, ShowFullTranscriptOnlyWhileAnotherViewShowsAndLeadsBackToTheTranscript)
{
    AccountViewState &state = controller->state();
    ToolbarControl *showFull = toolbar->showFullTranscriptButton();
    EXPECT_EQ(showFull->symbolName(), QStringLiteral("arrow.uturn.backward"));
    EXPECT_EQ(showFull->button()->toolTip(), QStringLiteral("Show full transcript"));
    // Each row names a view for the failure message and holds the change of state that makes it
    // show.
    const struct {
        const char *view;
        std::function<void()> show;
    } views[] = {
        {"summary", [&] { state.setSummaryVisible(true); }},
        {"translation", [&] { state.setSelectedTranslationCode(QStringLiteral("de")); }},
        {"AI output", [&] { state.setSelectedActionKind(TranscriptAIAction::ActionItems); }},
    };
    for (const auto &view : views) {
        SCOPED_TRACE(view.view);
        // Every round starts from the plain transcript and has to end there, or the next round
        // would stop at this line.
        ASSERT_TRUE(showFull->isHidden()) << "the plain transcript";
        view.show();
        // No waiting here or after the click: the button has to follow the state within the same
        // call.
        EXPECT_FALSE(showFull->isHidden());
        showFull->button()->click();
        EXPECT_TRUE(showFull->isHidden());
        // The three are checked in every round, not only the one just set, so a way back that left
        // another view chosen would be noticed.
        EXPECT_FALSE(state.isSummaryVisible());
        EXPECT_FALSE(state.selectedTranslationCode());
        EXPECT_FALSE(state.selectedActionKind());
        // The reader keeps a translation code of its own, which has to be cleared along with the
        // window's.
        EXPECT_FALSE(controller->readerState().selectedTranslationCode());
    }
}

TEST_F(AccountWindowToolbarTest, TheCalendarButtonOpensThePopoverAndTheCalendarInTheWindow)
{
    CalendarToolbarButton *calendar = toolbar->calendarButton();
    // The controller has not been started and no calendar refresh has run, so the button still
    // says that it is checking.
    EXPECT_EQ(calendar->accessibleName(), QStringLiteral("Calendar, Checking your calendar\u2026"));
    calendar->click();
    EXPECT_TRUE(calendar->isPresented()) << "a click opens the popover";
    calendar->popover()->openCalendarButton()->click();
    EXPECT_FALSE(calendar->isPresented());
    // The selection is optional; the assertion keeps the next line from reading an empty one.
    ASSERT_TRUE(controller->state().sidebarSelection());
    EXPECT_EQ(controller->state().sidebarSelection()->kind, SidebarSelection::Kind::Calendar);

    // The gear opens the connections through the window's opener.
    calendar->click();
    calendar->popover()->connectionsButton()->click();
    ASSERT_TRUE(calendar->connectionSheet());
    EXPECT_EQ(sheetsOpened, 1);
    // Closes the sheet, which then deletes itself, so no open dialog is left for the teardown.
    calendar->connectionSheet()->reject();
}

TEST_F(AccountWindowToolbarTest, ThePopoverRecordsTheMeetingWhileARecordingCanStart)
{
    // One account in working order and both preferences switched on. Together with the event below
    // this is what the refresh reads.
    server.on("GET", "/v1/calendar/connections",
              standin::Reply::json(200, {{"accounts", {{{"id", 42}, {"email", "ada@example.invalid"}, {"token_health", "active"}}}},
                                         {"preferences", {{"reminders_enabled", true}, {"speaker_names_enabled", true}}}}));
    // A single meeting of 1800 s, that is half an hour, with a fixed id that the request for the
    // chosen meeting can be recognised by.
    server.on("GET", "/v1/calendar/events",
              standin::Reply::json(200, {{"events", {{{"id", "e-1"},
                                                    {"title", "Stand-up"},
                                                    {"start_at", 1765875600},
                                                    {"end_at", 1765877400},
                                                    {"all_day", false},
                                                    {"eligible_for_reminder", true},
                                                    {"participants", nlohmann::json::array()}}}}}));
    // The meeting is loaded before the second toolbar is built, so its title can be read straight
    // away without a wait.
    await(controller->calendarToolbarModel().refresh(true));
    // A model that can reach the service, to follow the chosen meeting.
    RecordingViewModelEnvironment environment;
    // Clock, microphone and HUD are the same fakes the fixture's model uses; each new session is a
    // fresh fake, so no real recording takes place.
    environment.clock = &models.clock;
    environment.microphone = models.microphone;
    environment.hud = &models.fakeHUD;
    environment.makeSession = [] { return std::make_shared<FakeRecordingSession>(); };
    RecordingViewModel signedIn(client.get(), store.get(), environment);
    // A second toolbar on the same controller. Declared after its recording model, it is destroyed
    // before it.
    AccountWindowToolbar bar(*controller, signedIn, [] {}, openSheet);
    CalendarToolbarButton *calendar = bar.calendarButton();
    EXPECT_EQ(calendar->title(), QStringLiteral("Stand-up"));

    calendar->click();
    // The pointer is used again after the popover has been closed and reopened, so the popover has
    // to keep this button rather than make a new one.
    WorkspaceActionButton *record = calendar->popover()->recordButton();
    ASSERT_FALSE(record->isHidden());
    EXPECT_TRUE(record->isEnabled());
    record->click();
    EXPECT_FALSE(calendar->isPresented());
    EXPECT_TRUE(waitUntil([&] { return paths().contains(QStringLiteral("GET /v1/calendar/events/e-1")); }))
        << "the meeting is linked before recording";

    // While a recording runs the meeting stays shown, but none can start another.
    await(signedIn.start());
    ASSERT_TRUE(signedIn.isRecording());
    // The calendar button's own answer and the popover's record button are checked separately, as
    // both have to follow the recording.
    EXPECT_FALSE(calendar->canStartRecording());
    calendar->click();
    EXPECT_FALSE(record->isEnabled());
    // Cancelling ends the recording without sending it, after which the meeting can be recorded
    // again.
    await(signedIn.cancel());
    EXPECT_TRUE(waitUntil([&] { return calendar->canStartRecording(); }));
}

TEST_F(AccountWindowToolbarTest, TheSignedInViewPutsItsToolbarOnItsWindowAndTakesItAway)
{
    QMainWindow window;
    // Created with new because setCentralWidget() hands ownership to the window.
    auto *view = new AccountView(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
    view->setRecordingModel(recording.get());
    // Has to be connected before the toolbar is created: the window takes the toolbar from this
    // signal, and a connection made later would miss it.
    QObject::connect(view, &AccountView::toolbarCreated, &window, [&](QToolBar *bar) { window.addToolBar(bar); });
    window.setCentralWidget(view);
    window.resize(1200, 800);
    window.show();
    ASSERT_NE(view->toolbar(), nullptr);
    // A QPointer turns null when its object is destroyed, which makes the toolbar's end visible
    // after the view is gone.
    QPointer<QToolBar> placed = view->toolbar();
    // addToolBar() makes the window the parent, so deleting the view does not remove the toolbar
    // by parentage; the view has to see to that itself.
    EXPECT_EQ(placed->parentWidget(), &window);
    EXPECT_TRUE(placed->isVisible());
    EXPECT_FALSE(placed->isMovable());
    // Waits until the first library load is over, so that the view is not deleted in the middle of
    // it.
    ASSERT_TRUE(waitUntil([&] { return listRequests() > 0 && !view->controller()->transcriptsModel().isLoading(); }));

    delete view;
    EXPECT_TRUE(placed.isNull());
    // Anything the view left queued gets a turn here, where a late call into the deleted view
    // would surface within this test.
    processEventsFor(20ms);
}

} // namespace
