// A recording is never lost from the window: the application against the demo stand-in and the
// test sound server, driven through its main window, its toolbar, its HUD and its questions.

#include "app/recordingaccountquestion.h"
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
#include "recording/takerecord.h"
#include "screenshotfolder.h"
#include "account/accountpopover.h"
#include "account/accountpopoveractionrow.h"
#include "ui/navigation/workspaceaccountbutton.h"
#include "window/accountmenupresenter.h"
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
#include <QFileInfo>
#include <QLocale>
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
#include <map>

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

/// The records of the takes in the recordings folder, by the name of the file each is kept in.
std::map<QString, TakeRecord> takeRecords()
{
    std::map<QString, TakeRecord> records;
    const QDir folder(recordingsFolderPath());
    for (const QString &name : folder.entryList({QStringLiteral("*.take")}, QDir::Files))
        if (const std::optional<TakeRecord> record = TakeRecord::load(folder.filePath(name)))
            records.emplace(name, *record);
    return records;
}

/// The one take recorded since `before` was listed.
std::pair<QString, TakeRecord> newTake(const std::map<QString, TakeRecord> &before)
{
    for (const auto &[name, record] : takeRecords())
        if (!before.count(name))
            return {name, record};
    ADD_FAILURE() << "no new take";
    return {};
}

/// The account the demo signs in, and another one.
const RecordingAccount demoAccount{QStringLiteral("0f0e0d0c-1111-4222-8333-444455556666"),
                                   QStringLiteral("demo@example.invalid")};
const nlohmann::json otherUser = {{"email", "other@example.invalid"},
                                  {"first_name", "Other"},
                                  {"last_name", "User"},
                                  {"uuid", "7a7b7c7d-2222-4333-8444-555566667777"}};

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

    /// Opens the HUD's options menu with its button and clicks the item of `kind` in it.
    void chooseFromHUDMenu(RecordingHUDMenuItem::Kind kind)
    {
        ASSERT_TRUE(hud());
        bool chosen = false;
        // The panel may still be settling into its place after the last choice.
        processEventsFor(200ms);
        ASSERT_TRUE(clickOpeningMenu(&hud()->optionsButton(), [&](QMenu *menu) {
            ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
            for (QAction *action : menu->actions()) {
                if (action->data().toInt() == int(kind) && action->isEnabled() && !action->isSeparator()) {
                    clickInWindow(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    chosen = true;
                    return;
                }
            }
            QTest::keyClick(menu, Qt::Key_Escape);
        }));
        EXPECT_TRUE(chosen) << RecordingHUDMenuItem{kind}.title().toStdString();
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

    /// Presses the HUD's one action button, titled `title`, once a user could, and waits until the
    /// send it starts has ended, asks its question, or fails.
    void pressHUDAction(const QString &title)
    {
        ASSERT_TRUE(hud());
        ASSERT_TRUE(waitUntil([&] { return !model().isBusy(); }, 30s));
        const QList<HUDActionButton *> buttons = hud()->actionButtons();
        ASSERT_EQ(buttons.size(), 1);
        ASSERT_EQ(buttons.first()->text(), title);
        processEventsFor(1500ms);
        clickInWindow(buttons.first());
        ASSERT_TRUE(waitUntil([&] {
            return model().hudState() == State::Done || model().hudState() == State::Failed
                || (app->accountQuestion() && app->accountQuestion()->question());
        }, 120s));
    }

    /// Waits for the send under way to end, and expects it sent.
    void expectSent()
    {
        ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Done || model().hudState() == State::Failed; }, 120s));
        ASSERT_EQ(model().hudState(), State::Done) << model().errorMessage().toStdString();
    }

    /// Records a take from the toolbar until it knows its account, and pauses it; returns the
    /// take's record.
    TakeRecord recordTakeOfAccount()
    {
        const std::map<QString, TakeRecord> before = takeRecords();
        recordFromToolbar();
        EXPECT_TRUE(waitUntil([&] { return takeRecords().size() == before.size() + 1 && newTake(before).second.account; }, 20s));
        clickInWindow(toolbarButton());
        EXPECT_TRUE(waitUntil([&] { return model().hudState() == State::Paused && !model().isBusy(); }, 30s));
        return newTake(before).second;
    }

    /// Signs out as a user does: the avatar in the window, then "Sign out" in the account menu.
    void signOutFromAccountMenu()
    {
        WorkspaceAccountButton *avatar = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (WorkspaceAccountButton *button : app->mainWindow()->findChildren<WorkspaceAccountButton *>())
                if (button->isVisible())
                    avatar = button;
            return avatar != nullptr;
        }));
        clickInWindow(avatar);
        auto *view = app->mainWindow()->findChild<AccountView *>();
        ASSERT_TRUE(view);
        AccountPopover *popover = view->accountMenu()->popover();
        ASSERT_TRUE(waitUntil([&] { return popover->isVisible() && popover->signOutRow()->isVisible(); }));
        clickInWindow(popover->signOutRow());
        ASSERT_TRUE(waitUntil([&] { return !app->authManager().isAuthenticated(); }));
    }

    /// Waits for the recovery offer and checks it offers the take recorded as `name`, begun at
    /// `started`; false when none comes.
    bool offered(const QString &name, const QDateTime &started)
    {
        RecordingRecoveryOffer *recovery = app->recoveryOffer();
        if (!recovery || !waitUntil([&] { return recovery->offer() != nullptr && recovery->offer()->isVisible(); }, 60s))
            return false;
        EXPECT_EQ(QFileInfo(recovery->recoveredPath()).completeBaseName(), QFileInfo(name).completeBaseName());
        EXPECT_TRUE(recovery->offer()->informativeText().contains(
            QLocale().toString(started.toLocalTime(), QLocale::ShortFormat)))
            << recovery->offer()->informativeText().toStdString();
        return true;
    }

    void answerOffer(const char *button)
    {
        QAbstractButton *answer = app->recoveryOffer()->offer()->findChild<QAbstractButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(answer);
        clickInWindow(answer);
        ASSERT_TRUE(waitUntil([&] { return !app->recoveryOffer()->offer() || !app->recoveryOffer()->offer()->isVisible(); }));
    }

    /// The dates of the one upload initialised since `earlier` uploads.
    std::pair<qint64, qint64> uploadedSpan(qsizetype earlier) const
    {
        const QList<standin::RecordedRequest> inits = server.requests("POST", "/v1/uploads/init");
        EXPECT_EQ(inits.size(), earlier + 1);
        if (inits.size() != earlier + 1)
            return {};
        const nlohmann::json body = inits.last().jsonBody();
        return {body.value("recorded_start_at", qint64(0)), body.value("recorded_end_at", qint64(0))};
    }

    /// Two takes, A ended as `endA` says and B killed, each offered at the next start with its own
    /// name and times; A sent, B offered after it, whole, and sent in turn at a later start.
    void twoInterruptedTakes(const std::function<void(QDateTime &)> &endA);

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
        // A minimized panel shows no options button: the user expands it first.
        if (hud()->showsMinimized()) {
            clickInWindow(&hud()->expandButton());
            ASSERT_TRUE(waitUntil([&] { return !hud()->showsMinimized(); }));
        }
        chooseFromHUDMenu(kind);
        processEventsFor(300ms);
        EXPECT_TRUE(model().isRecording()) << RecordingHUDMenuItem{kind}.title().toStdString();
        if (kind == RecordingHUDMenuItem::Kind::Minimize) {
            EXPECT_TRUE(hud()->showsMinimized());
        }
    }
    if (SettingsWindow *settings = SettingsWindowController::shared().window())
        settings->close();
    if (hud()->showsMinimized())
        clickInWindow(&hud()->expandButton());
    ASSERT_TRUE(waitUntil([&] { return !hud()->showsMinimized(); }));

    chooseFromHUDMenu(RecordingHUDMenuItem::Kind::Pause);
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

void RecordingJourneyTest::twoInterruptedTakes(const std::function<void(QDateTime &)> &endA)
{
    const std::map<QString, TakeRecord> none = takeRecords();
    QDateTime endedA;
    endA(endedA);
    if (::testing::Test::HasFatalFailure())
        return;
    const auto [nameA, takeA] = newTake(none);
    ASSERT_TRUE(takeA.startedAt.isValid());
    // A second apart at least, so that the two takes' names differ as they would for a user.
    processEventsFor(1100ms);
    const std::map<QString, TakeRecord> beforeB = takeRecords();
    QDateTime killedB;
    recordThenKill(2, &killedB);
    const auto [nameB, takeB] = newTake(beforeB);
    ASSERT_NE(nameA, nameB);

    startApplication();
    ASSERT_TRUE(offered(nameA, takeA.startedAt)) << "take A was not offered first";
    saveScreen(QStringLiteral("recovery-offer-first-of-two"));
    EXPECT_EQ(recordingFiles().filter(QStringLiteral(".wav")).size(), 2) << recordingFiles().join(QLatin1Char(' ')).toStdString();
    answerOffer("send");
    expectSent();
    const auto [startA, endA_] = uploadedSpan(0);
    EXPECT_EQ(startA, takeA.startedAt.toSecsSinceEpoch());
    EXPECT_NEAR(double(endA_), double(endedA.toSecsSinceEpoch()), 4.0);
    EXPECT_LT(endA_, killedB.toSecsSinceEpoch() - 1) << "A ran on into B";

    // B, offered once A has gone, is whole: its own length, its own times.
    ASSERT_TRUE(offered(nameB, takeB.startedAt)) << "take B was not offered after A was sent";
    saveScreen(QStringLiteral("recovery-offer-second-of-two"));
    const QString pathB = app->recoveryOffer()->recoveredPath();
    const std::optional<AudioFileInfo> audioB = audioFileInfo(pathB);
    ASSERT_TRUE(audioB);
    // At least its tone, at most what ran from its start to its kill: joined with A it would be longer.
    const double secondsB = double(audioB->frames) / audioB->sampleRate;
    EXPECT_GT(secondsB, 1.5);
    EXPECT_LT(secondsB, double(takeB.startedAt.msecsTo(killedB)) / 1000.0 + 0.5);
    answerOffer("later");
    app.reset();

    startApplication();
    ASSERT_TRUE(offered(nameB, takeB.startedAt)) << "take B was lost";
    answerOffer("send");
    expectSent();
    const auto [startB, endB] = uploadedSpan(1);
    EXPECT_EQ(startB, takeB.startedAt.toSecsSinceEpoch());
    EXPECT_NEAR(double(endB), double(killedB.toSecsSinceEpoch()), 3.0);
    processEventsFor(500ms);
    EXPECT_EQ(app->recoveryOffer()->offer(), nullptr) << "a third recording was offered";
}

// Take A killed and put off with "Later", take B recorded and killed: two recordings, not one.
TEST_F(RecordingJourneyTest, TwoKilledTakesAreOfferedAsTwoRecordings)
{
    twoInterruptedTakes([this](QDateTime &ended) {
        recordThenKill(3, &ended);
        startApplication();
        RecordingRecoveryOffer *recovery = app->recoveryOffer();
        ASSERT_TRUE(waitUntil([&] { return recovery->offer() != nullptr; }, 60s));
        answerOffer("later");
        app.reset();
    });
}

// Take A stopped by "Stop and Quit", take B recorded and killed: two recordings, not one.
TEST_F(RecordingJourneyTest, ATakeStoppedByQuitAndAKilledOneAreOfferedAsTwoRecordings)
{
    twoInterruptedTakes([this](QDateTime &ended) {
        startApplication();
        recordFromToolbar();
        ASSERT_TRUE(playInto(QStringLiteral("speakers"), [] {
            const QString path = QDir::temp().filePath(QStringLiteral("quendel-journey-quit-tone.wav"));
            writeTone(path, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, 3, 440.0, 0.3);
            return path;
        }()));
        RecordingQuitGuard *guard = app->quitGuard();
        EXPECT_FALSE(app->mainWindow()->close());
        ASSERT_TRUE(waitUntil([&] { return guard->question() != nullptr; }));
        bool confirmed = false;
        QObject::connect(guard, &RecordingQuitGuard::quitConfirmed, [&] { confirmed = true; });
        clickInWindow(guard->question()->findChild<QAbstractButton *>(QStringLiteral("leave")));
        ended = QDateTime::currentDateTime();
        ASSERT_TRUE(waitUntil([&] { return confirmed; }, 30s));
        app.reset();
    });
}

// A take recorded as the demo account, the account signed out: Send says in a sentence that it
// waits for a sign-in. Signed in as another account, Retry asks first; "Keep" keeps it unsent,
// "Send" sends it there.
TEST_F(RecordingJourneyTest, ATakeIsSentToAnotherAccountOnlyWhenTheUserSaysSo)
{
    startApplication();
    EXPECT_EQ(recordTakeOfAccount().account, demoAccount);
    ASSERT_FALSE(HasFailure());

    signOutFromAccountMenu();
    pressHUDAction(QStringLiteral("Send"));
    EXPECT_EQ(model().hudState(), State::Failed);
    EXPECT_EQ(hud()->visibleErrorText(), QStringLiteral("Sign in to send this recording. It is kept until then."));
    saveScreen(QStringLiteral("hud-send-waits-for-sign-in"));

    server.on("GET", "/v1/user", standin::Reply::json(200, otherUser));
    ASSERT_TRUE(signIn(*app, browser));
    pressHUDAction(QStringLiteral("Retry"));
    RecordingAccountQuestion *asking = app->accountQuestion();
    ASSERT_TRUE(asking->question()) << model().errorMessage().toStdString();
    EXPECT_EQ(asking->question()->text(), QStringLiteral("Send this recording to another account?"));
    EXPECT_TRUE(asking->question()->informativeText().contains(QStringLiteral("demo@example.invalid")));
    EXPECT_TRUE(asking->question()->informativeText().contains(QStringLiteral("other@example.invalid")));
    saveScreen(QStringLiteral("recording-account-question"));
    clickInWindow(asking->question()->findChild<QAbstractButton *>(QStringLiteral("keep")));
    ASSERT_TRUE(waitUntil([&] { return model().hudState() == State::Failed && !model().isBusy(); }, 30s));
    EXPECT_EQ(hud()->visibleErrorText(),
              QStringLiteral("Not sent: this recording was made with another account. It is kept."));
    EXPECT_TRUE(server.requests("POST", "/v1/uploads/init").isEmpty()) << "sent without the user's word";
    EXPECT_EQ(takeRecords().size(), 1u) << "the kept take lost its record";

    pressHUDAction(QStringLiteral("Retry"));
    ASSERT_TRUE(asking->question());
    clickInWindow(asking->question()->findChild<QAbstractButton *>(QStringLiteral("send")));
    expectSent();
    EXPECT_EQ(server.requests("POST", "/v1/uploads/init").size(), 1);
    EXPECT_TRUE(takeRecords().empty()) << "the sent take's record stayed";
}

// Signed out and in again as the same account, the take is sent without a question.
TEST_F(RecordingJourneyTest, TheSameAccountSendsWithoutAQuestion)
{
    startApplication();
    recordTakeOfAccount();
    ASSERT_FALSE(HasFailure());
    signOutFromAccountMenu();
    ASSERT_TRUE(signIn(*app, browser));
    pressHUDAction(QStringLiteral("Send"));
    EXPECT_FALSE(app->accountQuestion()->question()) << "asked about the account that recorded the take";
    expectSent();
}

} // namespace
