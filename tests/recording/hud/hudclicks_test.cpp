// The HUD and the activity bar while time really passes and reports arrive: their controls stay
// the same widgets for as long as their state lasts, so a press and its release land on one
// button, and nothing is deleted from inside its own handler (the menu's Pause and Cancel, the
// close question's Discard).

#include "../flow/uploadtestsupport.h"
#include "hudtestsupport.h"
#include "platform/screensharingmonitor.h"
#include "recording/flow/transcriptionactivity.h"
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/recordingactivitybar.h"
#include "recording/hud/recordinghudmenu.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using State = RecordingHUDState;
using Kind = RecordingHUDMenuItem::Kind;

/// A press, `hold` of waiting (while the event loop runs), then the release.
void pressAndRelease(QWidget *button, std::chrono::milliseconds hold, const std::function<void()> &whileHeld = {})
{
    const QPoint centre = button->rect().center();
    QPointer<QWidget> target(button);
    QTest::mousePress(target, Qt::LeftButton, {}, centre);
    if (whileHeld)
        whileHeld();
    processEventsFor(hold);
    // Where the button went away while held, the release goes nowhere: the click is lost.
    if (target)
        QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
}

class HUDClicksTest : public HUDTest {
protected:
    void SetUp() override
    {
        HUDTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        modelClock = &Clock::system();
        appearance().setReduceMotion(true);
    }

    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

TEST_F(HUDClicksTest, StopTakesTheFirstOfTwentyClicksWhileTheTimeRuns)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    RecordingHUDView view(*model, presentation);
    view.resize(RecordingHUDWindowController::panelSize);
    view.show();
    record(*model);
    ASSERT_EQ(model->hudState(), State::Recording);
    const QPointer<HUDActionButton> stop = view.actionButtons().value(0);
    ASSERT_TRUE(stop);
    ASSERT_EQ(stop->text(), QStringLiteral("Stop recording"));

    // The elapsed time moves (four changes a second) under the same button.
    ASSERT_TRUE(waitUntil([&] { return model->elapsed() >= 0.5; }, 5s));
    EXPECT_EQ(view.actionButtons().value(0), stop.data());

    int pausesAfterFirst = -1;
    for (int pair = 0; pair < 20; ++pair) {
        pressAndRelease(stop, 120ms);
        if (pair == 0)
            pausesAfterFirst = session().pauses;
    }
    EXPECT_EQ(pausesAfterFirst, 1) << "the first click stops the recording";
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
    EXPECT_EQ(session().pauses, 1);
    EXPECT_EQ(model->hudState(), State::Paused) << "the later clicks hit a hidden button, not Send";
    EXPECT_TRUE(stop) << "a control is kept, not rebuilt";
}

// A user who goes on pressing where Stop was (ten presses of 120 ms, 240 ms apart) pauses the
// recording and never sends it, though Send comes up in that place while the presses go on; a
// press that starts once the presses have stopped sends. Presses go to the window, which picks the
// button under the pointer.
TEST_F(HUDClicksTest, PressesGoingOnWhereStopWasNeverSend)
{
    const auto model = makeViewModel();
    RecordingHUDPresentation presentation;
    RecordingHUDView view(*model, presentation);
    view.resize(RecordingHUDWindowController::panelSize);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    record(*model);
    const QPointer<HUDActionButton> stop = view.actionButtons().value(0);
    ASSERT_TRUE(stop);
    const QPoint slot = stop->mapTo(&view, stop->rect().center());
    const auto press = [&](std::chrono::milliseconds hold) {
        QTest::mousePress(view.windowHandle(), Qt::LeftButton, {}, slot);
        processEventsFor(hold);
        QTest::mouseRelease(view.windowHandle(), Qt::LeftButton, {}, slot);
    };
    bool sendShown = false;
    for (int i = 0; i < 10; ++i) {
        press(120ms);
        processEventsFor(120ms);
        const QList<HUDActionButton *> shown = view.actionButtons();
        sendShown = sendShown || (!shown.isEmpty() && shown.first()->text() == QStringLiteral("Send"));
    }
    EXPECT_TRUE(sendShown) << "Send came up where the presses went";
    EXPECT_EQ(session().pauses, 1);
    // Signed out here, a send ends as Failed at once.
    EXPECT_EQ(model->hudState(), State::Paused) << "sent by a press meant for Stop";

    processEventsFor(800ms);
    press(100ms);
    EXPECT_TRUE(waitUntil([&] { return model->hudState() == State::Failed; }, 5s)) << "a press meant for Send sends";
}

TEST_F(HUDClicksTest, EveryMenuItemChosenWhileRecordingLeavesTheHUDWorking)
{
    auto monitor = std::make_unique<ScreenSharingMonitor>([] { return false; });
    RecordingHUDWindowController controller(settings, std::move(monitor));
    int applicationOpened = 0;
    int settingsOpened = 0;
    const struct {
        Kind kind;
        State after;
        bool asksToCancel;
    } rows[] = {
        {Kind::Pause, State::Paused, false},
        {Kind::Minimize, State::Recording, false},
        {Kind::AlwaysOnTop, State::Recording, false},
        {Kind::OpenApplication, State::Recording, false},
        {Kind::Settings, State::Recording, false},
        {Kind::CancelRecording, State::Paused, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(RecordingHUDMenuItem{row.kind}.title().toStdString());
        const auto model = makeViewModel(&controller);
        model->setHUDOpenApplication([&] { ++applicationOpened; });
        model->setHUDOpenSettings([&] { ++settingsOpened; });
        record(*model);
        ASSERT_TRUE(controller.view());
        const QPointer<RecordingHUDView> view = controller.view();
        ASSERT_TRUE(waitUntil([&] { return model->elapsed() >= 0.3; }, 5s));

        QPointer<QMenu> menu = view->makeOptionsMenu();
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions())
            if (action->data().toInt() == int(row.kind))
                chosen = action;
        ASSERT_TRUE(chosen);
        ASSERT_TRUE(chosen->isEnabled());
        chosen->trigger();
        delete menu;
        ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
        processEventsFor(50ms);
        EXPECT_EQ(model->hudState(), row.after);
        EXPECT_EQ(controller.view(), view.data()) << "the view stays while its model lasts";
        EXPECT_EQ(model->isCloseConfirmationVisible(), row.asksToCancel);

        if (row.asksToCancel) {
            // Discard runs inside the view's own button and dismisses the panel holding it.
            const QList<HUDActionButton *> buttons = view->actionButtons();
            ASSERT_EQ(buttons.value(0) ? buttons.value(0)->text() : QString(), QStringLiteral("Discard"));
            buttons.value(0)->click();
            ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Idle && !model->isBusy(); }));
            EXPECT_EQ(session().discards, 1);
            EXPECT_FALSE(controller.panel());
            EXPECT_TRUE(view) << "the panel holding the clicked button outlives the click";
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(view) << "and goes once the click has returned";
        } else {
            await(model->cancel());
            processEventsFor(20ms);
        }
        controller.dismiss();
        processEventsFor(20ms);
    }
    EXPECT_EQ(applicationOpened, 1);
    EXPECT_EQ(settingsOpened, 1);
}

/// The activity bar over a failed send that keeps reporting, as an upload does.
class ActivityBarClicksTest : public UploadTest {
protected:
    void TearDown() override { processEventsFor(50ms); }

    ManualClock clock;
    TranscriptionActivity activity{clock, 60s};
    HUDModels models;
};

TEST_F(ActivityBarClicksTest, OpenControlsTakesEveryClickWhileReportsArrive)
{
    const auto model = models.makeViewModel();
    models.fail(*model);
    ASSERT_EQ(model->hudState(), State::Failed);
    models.fakeHUD.visible = true;
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *bar = new RecordingActivityBar(*model, activity, &window);
    layout->addWidget(bar);
    window.show();

    bar->setExpanded(true);
    const QPointer<QAbstractButton> open = bar->openControlsButton();
    ASSERT_TRUE(open);
    const QList<ActivityStatusRow *> rows = bar->rows();
    for (int pair = 1; pair <= 20; ++pair) {
        bar->setExpanded(true);
        ASSERT_TRUE(bar->isExpanded());
        // A report arrives between the press and the release.
        pressAndRelease(open, 120ms, [&] { model->uploadPartStatusText(pair, 20); });
        ASSERT_TRUE(open);
        EXPECT_FALSE(bar->isExpanded()) << "click " << pair;
        EXPECT_EQ(models.fakeHUD.broughtForward, pair) << "click " << pair;
    }
    bar->setExpanded(true);
    EXPECT_EQ(bar->rows(), rows) << "rows are updated in place";
    EXPECT_EQ(bar->openControlsButton(), open.data());
}

} // namespace
