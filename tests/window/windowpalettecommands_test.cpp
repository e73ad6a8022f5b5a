#include "window/windowpalettecommands.h"

#include "../recording/hud/hudtestsupport.h"
#include "core/error.h"
#include "standin/gate.h"
#include "taskfailure.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountviewcontroller.h"
#include "window/commandpalettepresenter.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace quendel;
using namespace quendel::test;
using namespace std::chrono_literals;

namespace {

// Keeps the order of the list, so comparing the result with an expected list checks the order of
// the commands as well as their presence.
QStringList idsOf(const QList<WorkspacePaletteCommand> &commands)
{
    QStringList ids;
    for (const WorkspacePaletteCommand &command : commands)
        ids << command.id;
    return ids;
}

// Returns a copy, so the command and its action stay usable after the list passed in is gone.
// Empty when no command has the id.
std::optional<WorkspacePaletteCommand> commandWithId(const QList<WorkspacePaletteCommand> &commands, const QString &id)
{
    for (const WorkspacePaletteCommand &command : commands)
        if (command.id == id)
            return command;
    return std::nullopt;
}

class WindowPaletteCommandsTest : public WindowFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since the client, store and server used below
        // come from it.
        WindowFixture::SetUp();
        controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
        recording = models.makeViewModel();
        WindowPaletteCommands::Operations operations;
        // Reads `presenter`, which is created further down. That works because the callback runs
        // when the settings command is carried out, long after SetUp.
        operations.openSettings = [this] {
            ++settingsOpened;
            // Samples the palette at the very moment the action runs; afterwards it would be too
            // late to tell which came first.
            paletteShownWhenSettingsOpened = presenter->palette() && presenter->palette()->isVisible();
        };
        commands = std::make_unique<WindowPaletteCommands>(*controller, *client, recording.get(), operations);
        window.resize(900, 600);
        window.show();
        presenter = std::make_unique<CommandPalettePresenter>(*controller, *commands, &window);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the presenter refers to the commands and the controller, and the
        // commands refer to the recording and the controller, so users go before what they use.
        presenter.reset();
        commands.reset();
        recording.reset();
        controller.reset();
        // Runs events still queued by the teardown while the server, client and store exist.
        processEventsFor(20ms);
    }

    /// Loads the library and shows its first transcript.
    void loadDetail()
    {
        // The list has to be filled before its first entry is taken.
        await(controller->start());
        TranscriptListViewModel &list = controller->transcriptsModel();
        list.selectTranscript(list.transcripts().first(), false);
        // The window takes up the loaded utterances a moment after the detail arrives.
        ASSERT_TRUE(waitUntil([&] {
            return controller->hasLoadedDetail()
                   && controller->state().originalUtterances().size()
                          == list.selectedTranscriptDetail()->utterances().size();
        }));
    }

    /// A workspace switch, without the window's reset (the window has not loaded).
    void switchWorkspace()
    {
        // select() is given one of the store's own workspaces, so the list must be loaded first.
        if (store->workspaces().isEmpty())
            await(store->refresh(false));
        const qint64 before = store->contextVersion();
        // From the first workspace it goes to the last, from any other to the first. That is a
        // real change only with at least two workspaces.
        store->select(store->selectedWorkspace() == store->workspaces().first() ? store->workspaces().last()
                                                                                : store->workspaces().first());
        ASSERT_NE(store->contextVersion(), before);
    }

    // Opens through the shell state, as the window does, not by calling the presenter. The palette
    // is read back straight away, so the presenter has to create it within the same call.
    WorkspaceCommandPalette &openPalette()
    {
        controller->shellState().openCommandPalette();
        EXPECT_NE(presenter->palette(), nullptr);
        return *presenter->palette();
    }

    HUDModels models;
    QWidget window;
    // Declared in the order in which they are built, so destruction, which runs in reverse, also
    // frees users before what they use.
    std::unique_ptr<AccountViewController> controller;
    std::unique_ptr<RecordingViewModel> recording;
    std::unique_ptr<WindowPaletteCommands> commands;
    std::unique_ptr<CommandPalettePresenter> presenter;
    int settingsOpened = 0;
    // Starts as true, so the later check for false can pass only if the settings callback has run.
    bool paletteShownWhenSettingsOpened = true;
};

TEST_F(WindowPaletteCommandsTest, TheCommandsFollowTheDetailAndTheRecording)
{
    const QStringList six{QStringLiteral("ask"),      QStringLiteral("library"),  QStringLiteral("favourites"),
                          QStringLiteral("collection"), QStringLiteral("settings"), QStringLiteral("record")};
    EXPECT_EQ(idsOf(commands->paletteCommands()), six);
    const auto idle = commandWithId(commands->paletteCommands(), QStringLiteral("record"));
    EXPECT_EQ(idle->title, QStringLiteral("Start recording"));
    EXPECT_EQ(idle->symbol, QStringLiteral("record.circle"));

    // Chosen while idle, the record command starts a recording.
    idle->action();
    // Waiting for the end of the busy phase matters: while busy the list has no record command,
    // and the lookup below would come back empty.
    ASSERT_TRUE(waitUntil([&] { return recording->isRecording() && !recording->isBusy(); }));
    const auto stop = commandWithId(commands->paletteCommands(), QStringLiteral("record"));
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->title, QStringLiteral("Stop recording"));
    EXPECT_EQ(stop->symbol, QStringLiteral("stop.circle"));

    // Stays empty if the session's pause is not reached, which the ASSERT below tells apart from
    // an empty command list.
    std::optional<QStringList> whileBusy;
    // Looks at the commands from inside the session's pause call, while the view model is still
    // busy. The name is wrapped in a string_view because comparing two char pointers would compare
    // addresses.
    models.session().onCall = [&](const char *call) {
        if (std::string_view(call) == "pause")
            whileBusy = idsOf(commands->paletteCommands());
    };
    await(recording->pause());
    ASSERT_TRUE(whileBusy);
    EXPECT_FALSE(whileBusy->contains(QStringLiteral("record"))) << whileBusy->join(u',').toStdString();
    // The six commands less "record"; "find" is not among them either, as no transcript is loaded
    // yet.
    EXPECT_EQ(whileBusy->size(), 5);

    loadDetail();
    // The pause is over, so "record" is back, and the loaded detail adds "find" at the end.
    EXPECT_EQ(idsOf(commands->paletteCommands()), six + QStringList{QStringLiteral("find")});
}

TEST_F(WindowPaletteCommandsTest, AChosenCommandRunsOnlyAfterThePaletteHasClosed)
{
    WorkspaceCommandPalette &palette = openPalette();
    EXPECT_TRUE(controller->state().isCommandPalettePresented());
    EXPECT_TRUE(palette.isVisible());
    EXPECT_EQ(palette.windowModality(), Qt::WindowModal);
    // A QPointer becomes null when the palette is deleted, so deletion can be observed where the
    // plain reference would dangle.
    QPointer<WorkspaceCommandPalette> shown(&palette);

    palette.setQuery(QStringLiteral("Settings"));
    // openSelection() takes the selected entry, so "settings" has to be the first hit. value(0)
    // gives an empty string, not a crash, if nothing matched.
    ASSERT_EQ(idsOf(palette.filteredCommands()).value(0), QStringLiteral("settings"));
    palette.openSelection();
    EXPECT_EQ(settingsOpened, 0) << "the palette is still closing";
    EXPECT_TRUE(commands->hasPendingPaletteAction());
    ASSERT_TRUE(waitUntil([&] { return settingsOpened == 1; }));
    EXPECT_FALSE(paletteShownWhenSettingsOpened);
    EXPECT_FALSE(commands->hasPendingPaletteAction());
    // Two objects report whether the palette is up, and closing has to bring both back to false.
    EXPECT_FALSE(controller->state().isCommandPalettePresented());
    EXPECT_FALSE(controller->shellState().isCommandPalettePresented());
    EXPECT_TRUE(waitUntil([&] { return shown.isNull(); })) << "each showing is a new palette";

    // Closed without a choice, nothing runs; the palette can be opened again.
    openPalette().reject();
    // Gives a wrongly kept choice time to run; the count of 1 is from the first showing.
    processEventsFor(50ms);
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_FALSE(controller->state().isCommandPalettePresented());
    openPalette();
    EXPECT_TRUE(controller->state().isCommandPalettePresented());
}

TEST_F(WindowPaletteCommandsTest, TheSearchAsksForTheFirstTwentyHybridHitsAndAFoundTranscriptOpensBoth)
{
    await(store->refresh(false));
    WorkspaceCommandPalette &palette = openPalette();
    // The plus signs are the point: left unescaped in a query string, they are commonly read as
    // spaces, and the server would see another text.
    palette.setQuery(QStringLiteral("C++ Title 1"));
    ASSERT_TRUE(waitUntil([&] { return !server.requests("GET", "/v1/search").isEmpty(); }));
    const standin::RecordedRequest sent = server.requests("GET", "/v1/search").first();
    EXPECT_EQ(sent.queryItems(), (QList<QPair<QString, QString>>{{QStringLiteral("q"), QStringLiteral("C++ Title 1")},
                                                                 {QStringLiteral("mode"), QStringLiteral("hybrid")},
                                                                 {QStringLiteral("page"), QStringLiteral("1")},
                                                                 {QStringLiteral("per_page"), QStringLiteral("20")}}));

    palette.setQuery(QStringLiteral("Title 1"));
    ASSERT_TRUE(waitUntil([&] { return !palette.isLoading() && !palette.displayedTranscripts().isEmpty(); }));
    const TranscriptSummary found = palette.displayedTranscripts().first();
    EXPECT_EQ(found.recordId, QStringLiteral("1"));
    // One index runs over the commands and then the transcripts. With two matching commands, 0 and
    // 1 are commands and 2 is the first transcript, so the loop stops there; with none, index 0
    // already is.
    while (palette.selectedIndex() < palette.filteredCommands().size())
        palette.selectNext();
    palette.openSelection();
    // No events are processed in between: unlike a command, a transcript does not wait for the
    // palette to close.
    EXPECT_EQ(controller->transcriptsModel().selectedTranscriptId(), found.recordId) << "opened at once";
    EXPECT_EQ(controller->state().sidebarSelection(),
              (SidebarSelection{SidebarSelection::Kind::Transcript, found.recordId}));
}

TEST_F(WindowPaletteCommandsTest, WorkAfterAWorkspaceChangeIsDropped)
{
    await(store->refresh(false));
    // Taken after the refresh, so the later switch is what makes this version old.
    const qint64 stamp = store->contextVersion();
    AccountViewState &state = controller->state();
    // Something other than what "ask" selects, so a stale command that ran would show.
    state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});

    // A search answered after the switch ends as cancelled.
    const auto gate = std::make_shared<standin::Gate>();
    server.once("GET", "/v1/search", [this, gate](const standin::RecordedRequest &request) {
        return library->searchReply(request).heldBy(gate);
    });
    auto search = commands->paletteSearch(QStringLiteral("Title"), stamp, {});
    // The request must have reached the server before the switch; otherwise the test would not
    // cover an answer that comes too late.
    ASSERT_TRUE(gate->waitUntilHeld(1));
    switchWorkspace();
    gate->release();
    const std::exception_ptr failure = failureOf(std::move(search));
    ASSERT_TRUE(errorAs<CancellationError>(failure)) << "a cancellation, not the old workspace's hits";

    // A command chosen under the old version does nothing when it comes to run.
    const auto ask = commandWithId(commands->paletteCommands(), QStringLiteral("ask"));
    // action() here merely stores the command. No palette is closing in this test, so the pending
    // action is run by hand.
    commands->deferPaletteCommand(*ask, stamp).action();
    commands->runPendingPaletteAction();
    EXPECT_EQ(state.sidebarSelection()->kind, SidebarSelection::Kind::Favourites);
    // The counter-check: the same command with the current version does run, so the version alone
    // made the difference.
    commands->deferPaletteCommand(*ask, store->contextVersion()).action();
    commands->runPendingPaletteAction();
    EXPECT_EQ(state.sidebarSelection(), SidebarSelection::ask()) << "the current version runs";

    // So does a transcript chosen under the old version.
    TranscriptSummary transcript;
    transcript.uuid = QStringLiteral("t-1");
    transcript.recordId = QStringLiteral("1");
    commands->openPaletteTranscript(transcript, stamp);
    EXPECT_FALSE(controller->transcriptsModel().selectedTranscriptId());
    EXPECT_EQ(state.sidebarSelection(), SidebarSelection::ask());
}

TEST_F(WindowPaletteCommandsTest, AWorkspaceSwitchClosesThePaletteAndItsChoiceNeverRuns)
{
    // A full start, so the controller itself reacts to the workspace change; in the test before,
    // it had not loaded.
    await(controller->start());
    QPointer<WorkspaceCommandPalette> shown(&openPalette());
    // Chosen just before the switch lands: pending, under the old version.
    const auto settings = commandWithId(commands->paletteCommands(), QStringLiteral("settings"));
    // Stamped with the version current at this moment, so the choice is valid until the switch
    // makes it stale.
    commands->deferPaletteCommand(*settings, store->contextVersion()).action();
    switchWorkspace();
    ASSERT_TRUE(waitUntil([&] { return shown.isNull(); }));
    processEventsFor(50ms);
    EXPECT_EQ(settingsOpened, 0);
    EXPECT_FALSE(commands->hasPendingPaletteAction());
    EXPECT_FALSE(controller->state().isCommandPalettePresented());
    EXPECT_FALSE(controller->shellState().isCommandPalettePresented());
}

TEST_F(WindowPaletteCommandsTest, FindOpensTheBarOverThePlainTranscriptAndNeverClosesIt)
{
    AccountViewState &state = controller->state();
    commands->showFindBar();
    EXPECT_FALSE(state.isFindPresented()) << "nothing loaded";

    loadDetail();
    // A speaker filter alone matches that speaker's utterances once find searches.
    state.setFindSpeaker(controller->transcriptsModel().selectedTranscriptDetail()->utterances().first().speaker);
    // Setting the speaker does not search by itself, so matches found later must come from the
    // find command.
    ASSERT_TRUE(state.findMatches().isEmpty());
    // Summary and display mode are both set to values that find has to undo to show the plain
    // transcript.
    state.setSummaryVisible(true);
    state.setTranscriptDisplayModePreference(TranscriptDisplayModePreference::transcript);
    commandWithId(commands->paletteCommands(), QStringLiteral("find"))->action();
    EXPECT_TRUE(state.isFindPresented());
    EXPECT_TRUE(state.isFindFocused());
    EXPECT_FALSE(state.isSummaryVisible());
    EXPECT_EQ(state.transcriptDisplayModePreference(), TranscriptDisplayModePreference::automatic);
    EXPECT_FALSE(state.findMatches().isEmpty()) << "find searched at once";

    // Takes away focus and matches while the bar stays open, so the second call has something to
    // restore.
    state.setFindFocused(false);
    state.setFindMatches({});
    commands->showFindBar();
    EXPECT_TRUE(state.isFindPresented()) << "open stays open";
    EXPECT_TRUE(state.isFindFocused());
    EXPECT_FALSE(state.findMatches().isEmpty()) << "and its matches are refreshed";
}

} // namespace
