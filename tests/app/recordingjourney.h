#pragma once

// The fixture of the journeys of a recording through the whole application: the application
// against the demo stand-in and the test sound server, driven through its main window, its
// toolbar, its HUD and its questions, and the takes a killed recording process leaves.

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


namespace quendel::test {

using namespace std::chrono_literals;

using State = RecordingHUDState;

/// ffprobe's word on a file: its codec and its length in seconds.
inline std::pair<QString, double> probe(const QString &path)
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
inline void saveScreen(const QString &name)
{
    processEventsFor(300ms);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(screenshotFolder() + QLatin1Char('/') + name
                                                                     + QStringLiteral(".png")));
}

inline QStringList recordingFiles()
{
    return QDir(recordingsFolderPath()).entryList({QStringLiteral("*.wav"), QStringLiteral("*.caf")}, QDir::Files);
}

/// The records of the takes in the recordings folder, by the name of the file each is kept in.
inline std::map<QString, TakeRecord> takeRecords()
{
    std::map<QString, TakeRecord> records;
    const QDir folder(recordingsFolderPath());
    for (const QString &name : folder.entryList({QStringLiteral("*.take")}, QDir::Files))
        if (const std::optional<TakeRecord> record = TakeRecord::load(folder.filePath(name)))
            records.emplace(name, *record);
    return records;
}

/// The one take recorded since `before` was listed.
inline std::pair<QString, TakeRecord> newTake(const std::map<QString, TakeRecord> &before)
{
    for (const auto &[name, record] : takeRecords())
        if (!before.count(name))
            return {name, record};
    ADD_FAILURE() << "no new take";
    return {};
}

/// The account the demo signs in, and another one.
inline const RecordingAccount demoAccount{QStringLiteral("0f0e0d0c-1111-4222-8333-444455556666"),
                                   QStringLiteral("demo@example.invalid")};
inline const nlohmann::json otherUser = {{"email", "other@example.invalid"},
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

/// Records in a process of its own for about `seconds` of tone, then kills it (SIGKILL); `killedAt`
/// tells when.
inline void recordThenKill(double seconds, QDateTime *killedAt = nullptr)
{
    QProcess child;
    child.start(QStringLiteral(QUENDEL_RECORDING_CHILD));
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return child.canReadLine() || child.state() == QProcess::NotRunning; }, 30s));
    ASSERT_EQ(child.readLine().trimmed(), QByteArray("recording"));
    const QString tone = processTempPath(QStringLiteral("quendel-interrupted-tone.wav"));
    writeTone(tone, TrackAudioFormat{48000.0, 2, TrackAudioFormat::Sample::Float32}, seconds, 440.0, 0.3);
    ASSERT_TRUE(playInto(QStringLiteral("speakers"), tone));
    if (killedAt)
        *killedAt = QDateTime::currentDateTime();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    QFile::remove(tone);
    ASSERT_FALSE(recordingFiles().isEmpty()) << "the killed recording left its tracks";
}

} // namespace quendel::test
