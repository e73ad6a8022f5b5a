// A recording is never lost from the window: the application against the demo stand-in and the
// test sound server, driven through its main window, its toolbar, its HUD and its questions.

#include "app/recordingquitguard.h"
#include "app/recordingrecoveryoffer.h"
#include "appjourney.h"
#include "app/applicationmenus.h"
#include "recording/audiofixtures.h"
#include "recording/flow/interruptedrecording.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/hudactionbutton.h"
#include "recording/hud/recordingactivitybar.h"
#include "recording/hud/recordinghudmenu.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "recording/privatesoundserver.h"
#include "recording/recordingdestination.h"
#include "screenshotfolder.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/demolibrary.h"
#include "standin/demosorting.h"
#include "collections/collectionsortingreview.h"
#include "windowclick.h"
#include "api/endpoints/sortingrecords.h"
#include "window/recordtoolbarbutton.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QWindow>
#include <QScreen>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <gtest/gtest.h>
#include <csignal>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

using State = RecordingHUDState;

/// ffprobe's word on a file: its codec and its length in seconds.
std::pair<QString, double> probe(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"),
                                              QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    ffprobe.waitForFinished(30000);
    const QStringList lines = QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return {lines.value(0), lines.value(1).toDouble()};
}

/// The whole screen, windows and questions as the user sees them, kept as `name`.png.
void saveScreen(const QString &name)
{
    processEventsFor(300ms);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotFolder() + QLatin1Char('/') + name
                                                                     + QStringLiteral(".png")));
}

QStringList recordingFiles()
{
    return QDir(recordingsFolderPath()).entryList({QStringLiteral("*.wav"), QStringLiteral("*.caf")}, QDir::Files);
}

class RecordingJourneyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitUntil([] { return monitorDeliversPromptly("speakers.monitor"); }, 20s));
        ASSERT_TRUE(server.listen());
        pointApplicationAt(server);
        // The library the demo shows, which a sent recording joins.
        sorting = standin::installDemoLibrary(server);
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void TearDown() override
    {
        if (app) {
            if (app->recordingModel().hudState() != State::Idle && !app->recordingModel().isBusy())
                await(app->recordingModel().cancel());
            app.reset();
        }
        processEventsFor(50ms);
        QDir(recordingsFolderPath()).removeRecursively();
    }

    void startApplication()
    {
        app = std::make_unique<QuendelApp>();
        app->showMainWindow();
        ASSERT_TRUE(signIn(*app, browser));
    }

    RecordingViewModel &model() { return app->recordingModel(); }
    RecordToolbarButton *toolbarButton() const { return app->mainWindow()->findChild<RecordToolbarButton *>(); }
    RecordingHUDView *hud() const { return app->recordingHUD().view(); }

    void recordFromToolbar()
    {
        RecordToolbarButton *button = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (button = toolbarButton()) && button->isEnabled(); }));
        clickInWindow(button);
        ASSERT_TRUE(waitUntil([&] { return model().isRecording() && !model().isBusy(); }, 30s)) << model().errorMessage().toStdString();
    }

    /// The bodies of the recordings the stand-in's store received.
    QList<QByteArray> storedBodies() const
    {
        QList<QByteArray> bodies;
        for (const standin::RecordedRequest &put : server.requests("PUT", "/upload-storage/{id}/{part}"))
            bodies << put.body;
        return bodies;
    }

    void sendFromHUD()
    {
        ASSERT_TRUE(hud());
        const QList<HUDActionButton *> buttons = hud()->actionButtons();
        ASSERT_EQ(buttons.size(), 1);
        ASSERT_EQ(buttons.first()->text(), QStringLiteral("Send"));
        // Send takes no press in its first moments (one meant for Stop never sends): a user reads it first.
        processEventsFor(1500ms);
        clickInWindow(buttons.first());
        ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
        ASSERT_EQ(model().hudState(), State::Done) << model().errorMessage().toStdString();
    }

    /// The sorting review standing over the main window, if any.
    CollectionSortingReview *shownReview() const
    {
        for (CollectionSortingReview *review : app->mainWindow()->findChildren<CollectionSortingReview *>())
            if (review->isVisible())
                return review;
        return nullptr;
    }

    void proposeSorting() const
    {
        sorting->propose("", {{"id", "demo-proposal-recording"},
                              {"transcript_uuid", "demo-transcript-60"},
                              {"transcript_title", "Budget review 7"},
                              {"existing_collections", nlohmann::json::array()},
                              {"proposed_collections",
                               nlohmann::json::array({{{"uuid", "demo-collection-research"}, {"name", "Research"}}})}});
    }

    standin::StandinServer server;
    std::shared_ptr<standin::DemoSorting> sorting;
    BrowserHandler browser;
    std::unique_ptr<QuendelApp> app;
};

TEST_F(RecordingJourneyTest, HUDMenuItemsWhileRecordingThenPauseAndSendReachTheLibrary)
{
    startApplication();
    recordFromToolbar();
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), [] {
        const QString path = QDir::temp().filePath(QStringLiteral("quendel-journey-tone.wav"));
        writeTone(path, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 1.5, 440.0, 0.3);
        return path;
    }()));

    // Every item of the menu but Pause and Cancel, chosen with the clock running.
    for (const auto kind : {RecordingHUDMenuItem::Kind::Minimize, RecordingHUDMenuItem::Kind::AlwaysOnTop,
                            RecordingHUDMenuItem::Kind::AlwaysOnTop, RecordingHUDMenuItem::Kind::OpenApplication,
                            RecordingHUDMenuItem::Kind::Settings}) {
        ASSERT_TRUE(hud());
        // The view owns its menus; one left open goes with it.
        QPointer<QMenu> menu = hud()->makeOptionsMenu();
        for (QAction *action : menu->actions())
            if (action->data().toInt() == int(kind))
                action->trigger();
        delete menu;
        processEventsFor(300ms);
        EXPECT_TRUE(model().isRecording()) << RecordingHUDMenuItem{kind}.title().toStdString();
    }
    if (SettingsWindow *settings = SettingsWindowController::shared().window())
        settings->close();
    hud()->expand();

    QPointer<QMenu> menu = hud()->makeOptionsMenu();
    for (QAction *action : menu->actions())
        if (action->data().toInt() == int(RecordingHUDMenuItem::Kind::Pause))
            action->trigger();
    delete menu;
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    sendFromHUD();

    const QList<QByteArray> bodies = storedBodies();
    ASSERT_EQ(bodies.size(), 1);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("sent.ogg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bodies.first());
    file.close();
    EXPECT_EQ(probe(file.fileName()).first, QStringLiteral("opus"));

    // The demo processes it into a transcript, which the transcription activity sees completed.
    EXPECT_TRUE(waitUntil([&] {
        const auto &items = model().transcriptionActivity().items();
        return !items.isEmpty() && items.last().isReady;
    }, 60s));
}

TEST_F(RecordingJourneyTest, ToolbarStopShowsOneStateEverywhere)
{
    startApplication();
    recordFromToolbar();
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    EXPECT_EQ(toolbarButton()->title(), QStringLiteral("Resume Recording"));
    EXPECT_EQ(app->mainWindow()->menus()->recordingAction()->text(), QStringLiteral("Resume recording"));
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->title(), QStringLiteral("Paused"));
    auto *bar = app->mainWindow()->findChild<RecordingActivityBar *>();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isHidden()) << "a paused recording has no activity entry";

    // The toolbar's next click resumes, as its title says.
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().isRecording() && !model().isBusy(); }, 30s));
    EXPECT_EQ(hud()->title(), QStringLiteral("Recording"));
    EXPECT_TRUE(toolbarButton()->title().startsWith(QStringLiteral("Stop ")));
}

TEST_F(RecordingJourneyTest, QuitAsksWhileRecordingAndKeepsTheRecording)
{
    startApplication();
    MainWindow *window = app->mainWindow();
    RecordingQuitGuard *guard = app->quitGuard();
    ASSERT_TRUE(guard);

    // Nothing recorded: the window closes without a question.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(guard->question());
    app->showMainWindow();

    recordFromToolbar();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(guard->question());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(guard->question()->text(), QStringLiteral("Quit while recording?"));
    saveScreen(QStringLiteral("quit-question"));
    clickInWindow(guard->question()->findChild<QAbstractButton *>(QStringLiteral("stay")));
    processEventsFor(300ms);
    EXPECT_TRUE(model().isRecording()) << "keep recording goes on";
    EXPECT_TRUE(window->isVisible());

    // The application's quit request asks the same.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    ASSERT_TRUE(waitUntil([&] { return guard->question() != nullptr; }));
    EXPECT_TRUE(window->isVisible());
    bool confirmed = false;
    QObject::connect(guard, &RecordingQuitGuard::quitConfirmed, [&] { confirmed = true; });
    clickInWindow(guard->question()->findChild<QAbstractButton *>(QStringLiteral("leave")));
    ASSERT_TRUE(waitUntil([&] { return confirmed; }, 30s));
    EXPECT_EQ(model().hudState(), State::Paused) << "stop keeps the recording";
    EXPECT_FALSE(model().isBusy());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(InterruptedRecording::find().isEmpty()) << "its file waits for the next start";
    app->showMainWindow();
    sendFromHUD();
}

TEST_F(RecordingJourneyTest, WithoutAMicrophoneStartShowsItsNoticeUntilOneComes)
{
    // A sound server of this test's own with no input but the output's monitor.
    PrivateSoundServer sound(PrivateSoundServer::Input::OutputMonitorOnly);
    ASSERT_TRUE(sound.start());
    const QByteArray shared = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", sound.address());
    startApplication();
    recordFromToolbar();
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->visibleErrorText(), QStringLiteral("No microphone found. Recording system audio only."));
    EXPECT_EQ(model().noticeMessage(), hud()->visibleErrorText());
    saveScreen(QStringLiteral("hud-no-microphone"));
    // A microphone comes during the segment: it is recorded from then on, and the notice goes.
    ASSERT_TRUE(sound.control({QStringLiteral("load-module"), QStringLiteral("module-sine-source"),
                               QStringLiteral("source_name=headsetmic"), QStringLiteral("rate=48000")}));
    ASSERT_TRUE(sound.control({QStringLiteral("set-default-source"), QStringLiteral("headsetmic")}));
    EXPECT_TRUE(waitUntil([&] { return model().noticeMessage().isEmpty(); }, 10s));
    EXPECT_EQ(hud()->visibleErrorText(), QString());
    EXPECT_TRUE(model().isRecording());
    await(model().cancel());
    EXPECT_EQ(model().noticeMessage(), QString());
    app.reset();
    if (shared.isNull())
        qunsetenv("PULSE_SERVER");
    else
        qputenv("PULSE_SERVER", shared);
}

/// Records in a process of its own for about `seconds` of tone, then kills it (SIGKILL); `killedAt`
/// tells when.
void recordThenKill(double seconds, QDateTime *killedAt = nullptr)
{
    QProcess child;
    child.start(QStringLiteral(QUENDEL_RECORDING_CHILD));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 30s));
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("recording"));
    const QString tone = QDir::temp().filePath(QStringLiteral("quendel-interrupted-tone.wav"));
    writeTone(tone, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, seconds, 440.0, 0.3);
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), tone));
    if (killedAt)
        *killedAt = QDateTime::currentDateTime();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    QFile::remove(tone);
    ASSERT_FALSE(recordingFiles().isEmpty()) << "the killed recording left its tracks";
}

TEST_F(RecordingJourneyTest, AKilledRecordingIsOfferedAtTheNextStartAndSent)
{
    recordThenKill(5);
    startApplication();
    RecordingRecoveryOffer *recovery = app->recoveryOffer();
    ASSERT_TRUE(recovery);
    ASSERT_TRUE(waitUntil([&] { return recovery->offer() != nullptr; }, 60s));
    EXPECT_EQ(recovery->offer()->text(), QStringLiteral("Send the interrupted recording?"));
    saveScreen(QStringLiteral("recovery-offer"));
    clickInWindow(recovery->offer()->findChild<QAbstractButton *>(QStringLiteral("send")));
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
    ASSERT_EQ(model().hudState(), State::Done) << model().errorMessage().toStdString();

    const QList<QByteArray> bodies = storedBodies();
    ASSERT_EQ(bodies.size(), 1);
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("recovered.ogg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bodies.first());
    file.close();
    const auto [codec, seconds] = probe(file.fileName());
    EXPECT_EQ(codec, QStringLiteral("opus"));
    // From the start of capture to the kill: the tone and the process's own start and end.
    EXPECT_GE(seconds, 4.5);
    EXPECT_LE(seconds, 9.0);
}

TEST_F(RecordingJourneyTest, AKilledRecordingDiscardedLeavesNoFile)
{
    recordThenKill(2);
    startApplication();
    RecordingRecoveryOffer *recovery = app->recoveryOffer();
    ASSERT_TRUE(waitUntil([&] { return recovery->offer() != nullptr; }, 60s));
    clickInWindow(recovery->offer()->findChild<QAbstractButton *>(QStringLiteral("discard")));
    processEventsFor(100ms);
    EXPECT_EQ(recordingFiles(), QStringList());
    EXPECT_EQ(model().hudState(), State::Idle);
}

// A user who goes on pressing Stop because nothing seemed to happen (ten presses of 120 ms, 240 ms
// apart, through the HUD's window): the recording pauses and nothing is sent, though Send comes
// up where Stop was; a press of its own, once the presses have stopped, sends it.
TEST_F(RecordingJourneyTest, TenPressesOnStopPauseAndNeverSend)
{
    startApplication();
    recordFromToolbar();
    ASSERT_TRUE(hud());
    HUDActionButton *stop = hud()->actionButtons().value(0);
    ASSERT_TRUE(stop);
    ASSERT_EQ(stop->text(), QStringLiteral("Stop recording"));
    ASSERT_EQ(widgetHitAt(stop), stop);
    QWindow *window = stop->window()->windowHandle();
    const QPoint slot = stop->mapTo(stop->window(), stop->rect().center());
    for (int i = 0; i < 10; ++i) {
        QTest::mousePress(window, Qt::LeftButton, {}, slot);
        processEventsFor(120ms);
        QTest::mouseRelease(window, Qt::LeftButton, {}, slot);
        processEventsFor(120ms);
    }
    ASSERT_TRUE(waitUntil([&] { return !model().isBusy(); }, 30s));
    EXPECT_EQ(model().hudState(), State::Paused);
    processEventsFor(500ms);
    EXPECT_TRUE(server.requests("POST", "/v1/uploads/init").isEmpty()) << "a press meant for Stop sent the recording";
    saveScreen(QStringLiteral("hud-paused-after-presses"));

    const QList<HUDActionButton *> buttons = hud()->actionButtons();
    ASSERT_EQ(buttons.size(), 1);
    ASSERT_EQ(buttons.first()->text(), QStringLiteral("Send"));
    clickInWindow(buttons.first());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
    EXPECT_EQ(server.requests("POST", "/v1/uploads/init").size(), 1);
}

// A take killed at a known time is offered at the next start, before (never under) the sorting
// review that also waits; "Later" twice leaves it under its own name, and sent at last it carries
// its own start (its name's time) and end (when it was killed), not the moment of sending. Each
// start made a new file named with the time of that start, and the upload was dated as sent. The
// sorting review comes up once the recording is sent.
TEST_F(RecordingJourneyTest, RecoveredTakeKeepsItsNameAndTimesAndComesBeforeOtherSheets)
{
    QDateTime killed;
    recordThenKill(3, &killed);
    const QStringList left = recordingFiles();
    ASSERT_FALSE(left.isEmpty());
    const QString name = left.first().section(QLatin1Char('_'), 0, 2) + QStringLiteral(".wav");
    const QDateTime started = QDateTime::fromString(name.mid(8, 19), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    ASSERT_TRUE(started.isValid()) << name.toStdString();
    proposeSorting();

    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        startApplication();
        RecordingRecoveryOffer *recovery = app->recoveryOffer();
        ASSERT_TRUE(waitUntil([&] { return recovery->offer() != nullptr; }, 60s));
        processEventsFor(500ms);
        EXPECT_EQ(shownReview(), nullptr) << "another sheet over the offer";
        EXPECT_EQ(recordingFiles(), QStringList{name});
        if (start == 0)
            saveScreen(QStringLiteral("recovery-offer-first"));
        QAbstractButton *answer =
            recovery->offer()->findChild<QAbstractButton *>(start < 2 ? QStringLiteral("later") : QStringLiteral("send"));
        ASSERT_TRUE(answer);
        clickInWindow(answer);
        if (start < 2) {
            processEventsFor(200ms);
            app.reset();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
    ASSERT_EQ(model().hudState(), State::Done) << model().errorMessage().toStdString();
    const QList<standin::RecordedRequest> inits = server.requests("POST", "/v1/uploads/init");
    ASSERT_EQ(inits.size(), 1);
    const nlohmann::json body = inits.first().jsonBody();
    ASSERT_TRUE(body.contains("recorded_start_at") && body.contains("recorded_end_at")) << body.dump();
    EXPECT_EQ(body["recorded_start_at"].get<qint64>(), started.toSecsSinceEpoch());
    EXPECT_NEAR(double(body["recorded_end_at"].get<qint64>()), double(killed.toSecsSinceEpoch()), 3.0);

    // The review that waited comes up now.
    EXPECT_TRUE(waitUntil([&] { return shownReview() != nullptr; }, 30s));
}

// A sorting proposal made while a recording runs is not put over the window then, and is offered
// once the recording has been sent, without the window having to be left and entered again: the
// window asked for proposals only at its start and when it became active again.
TEST_F(RecordingJourneyTest, SortingProposalMadeWhileRecordingIsOfferedAfterIt)
{
    startApplication();
    processEventsFor(500ms);
    ASSERT_EQ(shownReview(), nullptr);
    recordFromToolbar();
    proposeSorting();
    processEventsFor(1000ms);
    EXPECT_EQ(shownReview(), nullptr) << "the review stood over a running recording";
    clickInWindow(toolbarButton());
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
    EXPECT_EQ(shownReview(), nullptr) << "the review came before the paused recording was sent";
    sendFromHUD();
    EXPECT_TRUE(waitUntil([&] { return shownReview() != nullptr; }, 30s)) << "the proposal was not offered";
}

} // namespace
