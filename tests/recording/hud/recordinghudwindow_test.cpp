// The real HUD panel on an X server with a window manager (openbox, started and stopped here):
// how it stacks and takes focus, and a screenshot of it in each state, kept in the folder named by
// QUENDEL_SCREENSHOT_DIR (the build folder's "screenshots").

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "hudtestsupport.h"
#include "recording/audiofixtures.h"
#include "recording/flow/transcriptionactivity.h"
#include "recording/hud/recordingactivitybar.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "windowclick.h"
#include "windowmanager.h"
#include "platform/desktopcompositing.h"
#include "standin/standinserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <dlfcn.h>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

/// A plain bright window standing in for the application's main window.
class MainWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0, 200, 0)); }
};

/// The X server's own pointer, driven through the XTEST extension: its presses and moves reach the
/// window manager as a user's would (Qt's test events reach only the application).
class RealPointer {
public:
    RealPointer()
        : m_x11(dlopen("libX11.so.6", RTLD_NOW))
        , m_xtest(dlopen("libXtst.so.6", RTLD_NOW))
    {
        if (!m_x11 || !m_xtest)
            return;
        m_close = reinterpret_cast<int (*)(void *)>(dlsym(m_x11, "XCloseDisplay"));
        m_flush = reinterpret_cast<int (*)(void *, int)>(dlsym(m_x11, "XSync"));
        m_button = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(dlsym(m_xtest, "XTestFakeButtonEvent"));
        m_motion = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(dlsym(m_xtest, "XTestFakeMotionEvent"));
        const auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(m_x11, "XOpenDisplay"));
        if (open && m_close && m_flush && m_button && m_motion)
            m_display = open(nullptr);
    }
    ~RealPointer()
    {
        if (m_display)
            m_close(m_display);
        if (m_xtest)
            dlclose(m_xtest);
        if (m_x11)
            dlclose(m_x11);
    }
    bool isAvailable() const { return m_display != nullptr; }
    void moveTo(QPoint global) { m_motion(m_display, -1, global.x(), global.y(), 0), sync(); }
    void press() { m_button(m_display, 1, 1, 0), sync(); }
    void release() { m_button(m_display, 1, 0, 0), sync(); }

private:
    void sync() { m_flush(m_display, 0); }

    void *m_x11;
    void *m_xtest;
    void *m_display = nullptr;
    int (*m_close)(void *) = nullptr;
    int (*m_flush)(void *, int) = nullptr;
    int (*m_button)(void *, unsigned, int, unsigned long) = nullptr;
    int (*m_motion)(void *, int, int, int, unsigned long) = nullptr;
};

class RecordingHUDWindowTest : public HUDTest {
protected:
    static void SetUpTestSuite() { windowManager = new WindowManager; }
    static void TearDownTestSuite() { delete windowManager; }
    void SetUp() override
    {
        HUDTest::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under Xvfb";
        ASSERT_TRUE(windowManager->isRunning()) << "openbox missing (scripts/setup installs it)";
        appearance().setReduceMotion(true);
    }

    static QColor screenPixel(QPoint global)
    {
        return QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    static QString screenshotFolder()
    {
        const QString folder = qEnvironmentVariable("QUENDEL_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/quendel-screenshots"));
        QDir().mkpath(folder);
        return folder;
    }

    QTemporaryDir folder;
    QSettings settings{folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    static inline WindowManager *windowManager = nullptr;
};

TEST_F(RecordingHUDWindowTest, PanelIsFramelessStaysAboveAndLeavesFocusWithTheMainWindow)
{
    MainWindow main;
    main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    RecordingHUDWindowController controller(settings);
    const auto model = makeViewModel(&controller);
    controller.present(*model);
    RecordingHUDPanel *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    processEventsFor(300ms);
    EXPECT_EQ(QApplication::activeWindow(), &main) << "the HUD took focus";
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
    // No frame: the window manager put the panel's own top-left where it was asked to be.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(panel->frameGeometry(), panel->geometry());
    EXPECT_EQ(panel->geometry().top(), available.top() + 48);

    // Clicking the main window raises it, but the HUD stays above it.
    const QPoint inside = panel->geometry().topLeft() + QPoint(120, 60);
    QTest::mouseClick(&main, Qt::LeftButton, {}, main.mapFromGlobal(inside));
    main.raise();
    main.activateWindow();
    processEventsFor(400ms);
    const QColor seen = screenPixel(inside);
    EXPECT_LT(seen.green(), 120) << "main window drawn over the HUD: " << describe(seen);
    EXPECT_EQ(QApplication::activeWindow(), &main);
    controller.dismiss();
}

TEST_F(RecordingHUDWindowTest, ScreenshotsOfEachState)
{
    RecordingHUDWindowController controller(settings);
    const auto model = makeViewModel(&controller);
    controller.present(*model);
    const auto shoot = [&](const QString &name) {
        processEventsFor(150ms);
        QWidget *panel = controller.panel();
        ASSERT_TRUE(panel && panel->isVisible()) << name.toStdString();
        const QPixmap shot = panel->grab();
        ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/recording-hud-%1.png").arg(name))) << name.toStdString();
        // The panel's own dark surface shows in the middle of its first row.
        const QColor surface = shot.toImage().pixelColor(shot.width() / 2, 4);
        EXPECT_LT(surface.lightness(), 80) << name.toStdString() << describe(surface);
    };

    shoot(QStringLiteral("idle"));
    record(*model);
    model->storeInputLevel(0.3f);
    processEventsFor(400ms);
    shoot(QStringLiteral("recording"));
    controller.view()->minimize();
    shoot(QStringLiteral("minimized"));
    controller.view()->expand();
    await(model->pause());
    shoot(QStringLiteral("paused"));
    bool shotUploading = false;
    QObject::connect(model.get(), &RecordingViewModel::hudStateChanged, &controller, [&] {
        if (model->hudState() == RecordingHUDState::Uploading && !shotUploading) {
            shotUploading = true;
            shoot(QStringLiteral("uploading"));
        }
    });
    await(model->send());
    EXPECT_TRUE(shotUploading);
    ASSERT_EQ(model->hudState(), RecordingHUDState::Failed);
    shoot(QStringLiteral("failed"));
    await(model->requestClose());
    shoot(QStringLiteral("confirmation"));
    controller.dismiss();
}

// The done state needs a send that succeeds: a signed-in client against the stand-in's upload
// routes, with the conversion standing in by a copy of the recording.
TEST_F(RecordingHUDWindowTest, ScreenshotOfTheDoneState)
{
    standin::StandinServer server;
    ASSERT_TRUE(server.listen());
    const std::string store = (server.baseUrl().toString() + QStringLiteral("/store/object")).toStdString();
    server.on("POST", "/v1/uploads/init",
              standin::Reply::json(200, {{"upload_type", "single"}, {"url", store}, {"upload_id", "done-1"}}));
    server.on("PUT", "/store/{name}", standin::Reply::text(200, {}).withHeader("ETag", "\"etag\""));
    server.on("POST", "/v1/uploads/{id}/complete", standin::Reply::json(200, nlohmann::json::object()));
    server.on("GET", "/v1/uploads/{id}/status", standin::Reply::json(200, {{"processing_status", "processing"}}));
    FakeTokenProvider tokens;
    FakeWorkspaceContext workspace;
    APIClient client(tokens, server.serviceHosts());
    client.setWorkspaceContext(&workspace);

    const QString recording = folder.filePath(QStringLiteral("recording.wav"));
    writeTone(recording, TrackAudioFormat{48000.0, 1, TrackAudioFormat::Sample::Float32}, 2.0, 440.0, 0.3);
    const QString converted = folder.filePath(QStringLiteral("recording.ogg"));
    QFile convertedFile(converted);
    ASSERT_TRUE(convertedFile.open(QIODevice::WriteOnly));
    convertedFile.write(QByteArray(4096, 'a'));
    convertedFile.close();
    RecordingHUDWindowController controller(settings);
    RecordingViewModelEnvironment environment;
    environment.clock = &clock;
    environment.microphone = microphone;
    environment.hud = &controller;
    environment.makeSession = [this, recording] {
        auto session = std::make_shared<FakeRecordingSession>();
        session->finalizedPath = recording;
        sessions.push_back(session);
        return session;
    };
    environment.transcode = [converted](QString, OggOpusTranscoder::ProgressHandler) -> QCoro::Task<QString> {
        co_return converted;
    };
    RecordingViewModel model(&client, &workspace, environment);
    controller.present(model);
    pause(model);
    await(model.send());
    ASSERT_EQ(model.hudState(), RecordingHUDState::Done) << model.errorMessage().toStdString();
    processEventsFor(150ms);
    ASSERT_TRUE(controller.panel() && controller.panel()->isVisible());
    const QPixmap shot = controller.panel()->grab();
    ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/recording-hud-done.png")));
    EXPECT_LT(shot.toImage().pixelColor(shot.width() / 2, 4).lightness(), 80);
    controller.dismiss();
}

TEST_F(RecordingHUDWindowTest, ActivityBarScreenshot)
{
    const auto model = makeViewModel();
    fail(*model);
    QWidget window;
    window.setPalette(Theme::shared().qtPalette(ColorScheme::Light));
    window.setAutoFillBackground(true);
    auto *row = new QHBoxLayout(&window);
    auto *bar = new RecordingActivityBar(*model, model->transcriptionActivity(), &window);
    row->addWidget(bar);
    window.setGeometry(200, 500, 420, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    processEventsFor(150ms);
    ASSERT_TRUE(window.grab().save(screenshotFolder() + QStringLiteral("/activity-bar-failed.png")));
    bar->setExpanded(true);
    QFrame *popup = window.findChild<QFrame *>(QStringLiteral("activityPopup"));
    ASSERT_TRUE(popup && popup->isVisible());
    processEventsFor(150ms);
    ASSERT_TRUE(popup->grab().save(screenshotFolder() + QStringLiteral("/activity-bar-popup.png")));
    bar->setExpanded(false);
}

// Without a compositor (openbox alone composites nothing) the panel's corners show what lies below
// it, not black: the window takes the rounded shape its content draws.
TEST_F(RecordingHUDWindowTest, WithoutACompositorThePanelIsRoundedNotASquare)
{
    ASSERT_FALSE(isDesktopCompositing());
    MainWindow main;
    main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    RecordingHUDWindowController controller(settings);
    const auto model = makeViewModel(&controller);
    controller.present(*model);
    record(*model);
    RecordingHUDPanel *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    processEventsFor(400ms);
    const QRect frame = panel->geometry();
    const QColor corner = screenPixel(frame.topLeft() + QPoint(1, 1));
    const QColor middle = screenPixel(QPoint(frame.center().x(), frame.top() + 4));
    EXPECT_GT(corner.green(), 150) << "the corner shows the window below: " << describe(corner);
    EXPECT_LT(middle.lightness(), 80) << "the panel's own surface: " << describe(middle);
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x() - 12, frame.y() - 12, frame.width() + 24,
                                                                      frame.height() + 24);
    ASSERT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/recording-hud-without-compositor.png")));
    controller.dismiss();
}

// Popups of a bar placed at each edge of the screen open where they fit.
TEST_F(RecordingHUDWindowTest, ActivityPopupStaysOnScreenAtEveryEdge)
{
    const auto model = makeViewModel();
    fail(*model);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *edge;
        QPoint position;
    } edges[] = {
        {"top", {available.center().x(), available.top()}},
        {"bottom", {available.center().x(), available.bottom() - 60}},
        {"left", {available.left(), available.center().y()}},
        {"right", {available.right() - 120, available.center().y()}},
    };
    for (const auto &edge : edges) {
        SCOPED_TRACE(edge.edge);
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto *row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        auto *bar = new RecordingActivityBar(*model, model->transcriptionActivity(), &window);
        row->addWidget(bar);
        window.setGeometry(QRect(edge.position, QSize(120, 40)));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bar->setExpanded(true);
        QFrame *popup = window.findChild<QFrame *>(QStringLiteral("activityPopup"));
        ASSERT_TRUE(popup && popup->isVisible());
        processEventsFor(100ms);
        EXPECT_TRUE(available.contains(popup->frameGeometry())) << "popup at " << popup->frameGeometry().x() << ","
                                                                << popup->frameGeometry().y();
        bar->setExpanded(false);
    }
}

// A tap on the panel's background with the X server's own pointer, which then goes elsewhere with
// no button held: the panel stays where it was (a move is started only by a drag). Moved off the
// screen, by whatever means, the panel comes back onto it: nothing brought it back before.
TEST_F(RecordingHUDWindowTest, QuickClickMovesNothingAndAMovedPanelComesBackOnScreen)
{
    RecordingHUDWindowController controller(settings);
    const auto model = makeViewModel(&controller);
    record(*model);
    controller.present(*model);
    RecordingHUDPanel *panel = controller.panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    processEventsFor(500ms);
    const QRect before = panel->geometry();
    RecordingHUDView *view = controller.view();
    ASSERT_TRUE(view);

    // The background in the top left corner: no control there, so the press reaches the view.
    const QPoint background(8, 8);
    QWidget *hit = widgetHitAt(view, background);
    ASSERT_FALSE(qobject_cast<QAbstractButton *>(hit)) << hit->metaObject()->className();
    const QPoint at = panel->mapToGlobal(view->mapTo(panel, background));
    RealPointer pointer;
    ASSERT_TRUE(pointer.isAvailable()) << "no XTEST on this X server";
    pointer.moveTo(at);
    processEventsFor(200ms);
    // A tap: released before the application has seen the press.
    pointer.press();
    pointer.release();
    processEventsFor(200ms);
    for (int step = 1; step <= 5; ++step) {
        pointer.moveTo(at + QPoint(40 * step, 30 * step));
        processEventsFor(60ms);
    }
    processEventsFor(400ms);
    EXPECT_EQ(panel->geometry(), before) << "the panel followed the pointer after a click";

    // Left above the screen's top edge, as a move once left it.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    panel->move(before.x(), available.top() - 107);
    EXPECT_TRUE(waitUntil([&] { return available.contains(panel->geometry()); }, 3s))
        << "left at " << panel->geometry().y();
    controller.dismiss();
}

} // namespace
