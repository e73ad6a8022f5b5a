/*
 * Drives a real HUD window controller through a view model and reads back the panel's frame,
 * opacity and visibility. Each fixture test gets its own controller over a temporary settings file
 * and a flag that plays the part of screen sharing. The panel has to be presented, by the test or
 * by the model, before its geometry can be read, and a dismiss takes it away again. Effects of
 * direct calls are mostly checked at once, while those that need the event loop are waited for.
 * The resize arithmetic is checked on plain rectangles, without a panel.
 */
#include "hudtestsupport.h"
#include "platform/screensharingmonitor.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>

using namespace quendel;
using namespace quendel::test;

namespace {

using State = RecordingHUDState;
using Controller = RecordingHUDWindowController;

// The view models are locals of the test bodies, so they are gone before TearDown destroys the
// controller they were made with.
class RecordingHUDWindowControllerTest : public HUDTest {
protected:
    void SetUp() override
    {
        HUDTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // The monitor asks this lambda for the state instead of the desktop. It reads the member
        // at each call, so a test changes the answer by assigning screenShared.
        auto monitor = std::make_unique<ScreenSharingMonitor>([this] { return screenShared; });
        controller = std::make_unique<Controller>(settings, std::move(monitor));
        // Frames are checked as set, without the entrance and resize animations.
        appearance().setReduceMotion(true);
    }

    void TearDown() override
    {
        // Destroyed before the base fixture is torn down and while settings and screenShared,
        // which it was given access to, still exist. After a failed SetUp the pointer is null and
        // the reset does nothing.
        controller.reset();
        HUDTest::TearDown();
    }

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static QRect topCentre(QSize size)
    {
        // QRect's centre rounds down for an even width: a screen 1920 wide from 0 has its centre
        // at 959. The 1 makes that 960, so a panel 240 wide starts at 840 with equal space on both
        // sides.
        return {QPoint(available().center().x() + 1 - size.width() / 2, available().top() + 48), size};
    }
    // Dereferences the panel, so it may not be called after a dismiss until the next present.
    QRect frame() const { return controller->panel()->geometry(); }

    QTemporaryDir folder;
    // Declared after folder, because members are initialised in order and the path comes from it.
    QSettings settings{folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    bool screenShared = false;
    std::unique_ptr<Controller> controller;
};

TEST_F(RecordingHUDWindowControllerTest, FirstPresentationPlacesTheFullPanelTopCentre)
{
    const auto model = makeViewModel(controller.get());
    controller->present(*model);
    ASSERT_TRUE(controller->panel());
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_EQ(frame(), topCentre(Controller::panelSize));
    EXPECT_TRUE(controller->panel()->isAlwaysOnTop());
    EXPECT_TRUE(controller->panel()->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(controller->panel()->testAttribute(Qt::WA_ShowWithoutActivating));

    // A moved panel stays where it was put for this presentation, even when presented again.
    controller->panel()->move(frame().topLeft() + QPoint(-30, 40));
    // Read back after the move, so the comparison uses the position the panel really got.
    const QRect moved = frame();
    controller->present(*model);
    EXPECT_EQ(frame(), moved);

    // After a dismiss the next presentation starts afresh; always-on-top keeps its value.
    controller->presentation().setAlwaysOnTop(false);
    EXPECT_FALSE(controller->panel()->isAlwaysOnTop());
    controller->dismiss();
    EXPECT_FALSE(controller->panel());
    controller->present(*model);
    EXPECT_EQ(frame(), topCentre(Controller::panelSize));
    EXPECT_FALSE(controller->panel()->isAlwaysOnTop());
}

TEST_F(RecordingHUDWindowControllerTest, EntranceGrowsAndFadesIn)
{
    // Overrides the fixture's setting and has to come before present, which starts the entrance.
    appearance().setReduceMotion(false);
    const auto model = makeViewModel(controller.get());
    controller->present(*model);
    const QRect final = topCentre(Controller::panelSize);
    // The entrance starts 8 narrower and 6 lower in height around the same centre. No events run
    // between present and these two checks, so they see the first step.
    EXPECT_EQ(frame(), final.adjusted(4, 3, -4, -3));
    EXPECT_LT(controller->panel()->windowOpacity(), 0.5);
    EXPECT_TRUE(waitUntil([&] { return frame() == final && controller->panel()->windowOpacity() == 1.0; }));
}

TEST_F(RecordingHUDWindowControllerTest, MinimizedHUDExpandsWhenTheRecordingNeedsAttention)
{
    const auto model = makeViewModel(controller.get());
    record(*model);
    controller->present(*model);
    const QRect full = frame();
    controller->view()->minimize();
    EXPECT_EQ(frame().size(), Controller::minimizedSize);
    EXPECT_EQ(frame().top(), full.top());
    // Whole-pixel centres can differ by one when widths are halved, hence the tolerance.
    EXPECT_NEAR(frame().center().x(), full.center().x(), 1);

    // Still recording: stays minimized. Pausing expands it to the full size.
    processEventsFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(controller->presentation().isMinimized());
    await(model->pause());
    ASSERT_TRUE(waitUntil([&] { return !controller->presentation().isMinimized(); }));
    EXPECT_EQ(frame().size(), Controller::panelSize);
    EXPECT_FALSE(controller->view()->showsMinimized());

    // A dismissed minimized HUD comes back full.
    await(model->resume());
    // Minimized only after resuming, since a paused recording expands the panel.
    controller->view()->minimize();
    controller->dismiss();
    EXPECT_FALSE(controller->presentation().isMinimized());
}

TEST_F(RecordingHUDWindowControllerTest, ErrorLineAndConfirmationAddHeight)
{
    const auto model = makeViewModel(controller.get());
    controller->present(*model);
    fail(*model);
    ASSERT_TRUE(model->hasError());
    // The extra heights add up: 166 + 42 = 208 with the error line, then 228 with the confirmation
    // below.
    ASSERT_TRUE(waitUntil([&] { return frame().height() == 166 + 42; }));
    await(model->requestClose());
    ASSERT_TRUE(model->isCloseConfirmationVisible());
    ASSERT_TRUE(waitUntil([&] { return frame().height() == 166 + 42 + 20; }));
    EXPECT_EQ(frame().top(), topCentre(Controller::panelSize).top()) << "grows downwards from its top edge";
}

TEST(RecordingHUDFrameTest, ResizeKeepsCentreAndTopThenClampsIntoTheScreen)
{
    const QRect screen(0, 0, 1000, 700);
    const struct {
        const char *name;
        QRect current;
        QSize size;
        // The new x is the old one plus half the width difference, 380 + (240 - 160) / 2 = 420,
        // before clamping; at the bottom, 700 - 228 = 472. When the size exceeds the screen, the
        // right edge wins across, 1000 - 1200 = -200, and the top edge wins down, giving 0.
        QRect expected;
    } rows[] = {
        {"inside stays", QRect(380, 48, 240, 166), QSize(240, 166), QRect(380, 48, 240, 166)},
        {"minimize keeps centre and top", QRect(380, 48, 240, 166), QSize(160, 38), QRect(420, 48, 160, 38)},
        {"past the right edge", QRect(900, 48, 240, 166), QSize(240, 166), QRect(760, 48, 240, 166)},
        {"past the left edge", QRect(-50, 48, 240, 166), QSize(240, 166), QRect(0, 48, 240, 166)},
        {"below the bottom", QRect(380, 650, 240, 166), QSize(240, 228), QRect(380, 472, 240, 228)},
        {"above the top", QRect(380, -20, 240, 166), QSize(240, 166), QRect(380, 0, 240, 166)},
        {"larger than the screen", QRect(0, 0, 240, 166), QSize(1200, 900), QRect(-200, 0, 1200, 900)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Controller::resizedFrame(row.current, row.size, screen), row.expected);
    }
}

TEST_F(RecordingHUDWindowControllerTest, HidesWhileTheScreenIsSharedWhenAskedTo)
{
    const auto model = makeViewModel(controller.get());
    // Written before present, which reads the preference and starts the monitor along with the
    // panel.
    settings.setValue(QStringLiteral("recordingHUD.hideWhenScreenSharing"), true);
    screenShared = true;
    controller->present(*model);
    EXPECT_FALSE(controller->isPanelVisible());
    EXPECT_TRUE(controller->screenSharingMonitor().isStarted());

    // The watcher goes away: the panel is back within a sample.
    screenShared = false;
    EXPECT_TRUE(waitUntil([&] { return controller->isPanelVisible(); }));
    screenShared = true;
    EXPECT_TRUE(waitUntil([&] { return !controller->isPanelVisible(); }));
    // An explicit request to show must not override the hiding while sharing lasts.
    controller->showPanelRespectingScreenSharing();
    EXPECT_FALSE(controller->isPanelVisible());

    // Turned off: shown at once, the monitor stops.
    settings.setValue(QStringLiteral("recordingHUD.hideWhenScreenSharing"), false);
    // Checked without waiting: this call itself applies the new value to both the panel and the
    // monitor.
    controller->preferencesChanged();
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(controller->screenSharingMonitor().isStarted());

    // Turned on again while shared: hidden at once.
    settings.setValue(QStringLiteral("recordingHUD.hideWhenScreenSharing"), true);
    controller->preferencesChanged();
    EXPECT_FALSE(controller->isPanelVisible());
    controller->dismiss();
    EXPECT_FALSE(controller->screenSharingMonitor().isStarted());
}

TEST_F(RecordingHUDWindowControllerTest, PreferenceOffIgnoresSharing)
{
    const auto model = makeViewModel(controller.get());
    // No preference is written here, so the test also pins the default: with an empty settings
    // file, sharing does not hide the panel.
    screenShared = true;
    controller->present(*model);
    EXPECT_TRUE(controller->isPanelVisible());
    EXPECT_FALSE(controller->screenSharingMonitor().isStarted());
}

TEST_F(RecordingHUDWindowControllerTest, ViewModelDrivesTheRealController)
{
    // The model presents the HUD when a recording starts and the close of an idle HUD dismisses it.
    const auto model = makeViewModel(controller.get());
    model->performPrimaryAction();
    // Waits for the busy flag too, so that cancel is not called while the start is still under
    // way.
    ASSERT_TRUE(waitUntil([&] { return model->hudState() == State::Recording && !model->isBusy(); }));
    EXPECT_TRUE(controller->isPanelVisible());
    await(model->cancel());
    model->closeHUD();
    EXPECT_FALSE(controller->panel());
}

} // namespace
