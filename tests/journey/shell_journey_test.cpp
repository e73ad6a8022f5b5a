// Every control of the window's shell, reached the user's way (clicks on named widgets, menu
// items, shortcuts) in the running application against the stand-in's demo: each does its thing,
// checked by its effect, or is disabled for a stated reason. Later screens add their rows to
// `shellControls()`.

#include "shelljourney.h"

#include "account/accountpopover.h"
#include "account/workspaceswitcherview.h"
#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "recording/flow/recordingviewmodel.h"
#include "session/authmanager.h"
#include "session/secretservicestore.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "testsupport.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/accountmenupresenter.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"

#include <QMessageBox>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

/// One control of the shell: how the user reaches it and what must follow.
struct ShellControl {
    /// Where the user finds it, as they would name it ("View › Hide Sidebar").
    const char *name;
    /// The user's path to it, from the signed-in window as it first shows.
    std::function<void(ShellJourney &)> use;
    /// Its effect, or that it is disabled (the row's name says why).
    std::function<void(ShellJourney &)> expect;
};

// Each row runs as its own test, so it gets its own SetUp and TearDown from ShellJourney: a fresh
// application signed in to the demo, then windows closed and the session signed out. A row can
// therefore count on the sidebar-and-detail window where the screen is wide enough, and must not
// count on anything an earlier row did.
class ShellControlJourney : public ShellJourney, public ::testing::WithParamInterface<ShellControl> {
public:
    // The table's functions reach the fixture's helpers through these.
    using ShellJourney::accountView;
    using ShellJourney::app;
    using ShellJourney::browser;
    using ShellJourney::choose;
    using ShellJourney::click;
    using ShellJourney::menu;
    using ShellJourney::menuAction;
    using ShellJourney::press;
    using ShellJourney::server;
    using ShellJourney::visibleWidget;
    using ShellJourney::visibleWindow;

};

// The table's functions take the base ShellJourney, whose helpers they reach only after this
// downcast. A static_cast checks nothing at run time. It holds because DoesWhatItSays passes
// *this, which is a ShellControlJourney; calling these helpers from another fixture derived from
// ShellJourney would be undefined behaviour.
ShellControlJourney &journey(ShellJourney &fixture)
{
    return static_cast<ShellControlJourney &>(fixture);
}

WorkspaceNavigationLayout &navigation(ShellJourney &fixture)
{
    // accountView() is null unless the signed-in screen is showing, so this may be called only
    // while the user is signed in.
    return *journey(fixture).accountView()->navigation();
}

// Sidebar and rail are checked as a pair, so a state with both or neither on screen fails too.
// Nothing is waited for here: the layout must already have switched when the click or menu choice
// returns.
void expectSidebarShown(ShellJourney &fixture, bool shown)
{
    WorkspaceNavigationLayout &layout = navigation(fixture);
    EXPECT_EQ(layout.sidebarColumn()->isVisible(), shown);
    EXPECT_EQ(layout.rail()->isVisible(), !shown);
}

void expectPalette(ShellJourney &fixture)
{
    ShellControlJourney &j = journey(fixture);
    // The state must change with the command itself, while the palette's widget may take a few
    // turns of the event loop to appear, so only the widget is waited for.
    EXPECT_TRUE(j.accountView()->controller()->shellState().isCommandPalettePresented());
    EXPECT_TRUE(waitUntil([&] { return j.visibleWidget(QStringLiteral("commandPalette")) != nullptr; }));
}

void expectSettingsWindow(ShellJourney &)
{
    // The window belongs to a shared controller rather than to the fixture, hence the unused
    // parameter. It must already exist when this is called; only its becoming visible is waited
    // for.
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(waitUntil([&] { return settings->isVisible(); }));
}

void expectReportBugWindow(ShellJourney &fixture)
{
    EXPECT_TRUE(waitUntil([&] { return journey(fixture).visibleWindow(QStringLiteral("report-bug")) != nullptr; }));
}

// This build has no update key: a check says so instead of doing nothing.
void expectWithoutUpdater(ShellJourney &fixture)
{
    QWidget *dialog = nullptr;
    // The lambda stores what it finds, so the dialog that ended the wait is the one examined
    // below. After a timeout the pointer is still null, the cast passes the null on, and the
    // assertion stops before the text is read.
    EXPECT_TRUE(waitUntil([&] { return (dialog = journey(fixture).visibleWindow(QStringLiteral("withoutUpdaterDialog"))) != nullptr; }));
    auto *box = qobject_cast<QMessageBox *>(dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("This build of Quendel was built without an update key and does not update itself."));
}

void expectAccountMenu(ShellJourney &fixture)
{
    ShellControlJourney &j = journey(fixture);
    // Fatal, because everything below reads from the popover and would be meaningless without it
    // on screen.
    ASSERT_TRUE(waitUntil([&] { return j.visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    EXPECT_TRUE(j.accountView()->controller()->shellState().isUserMenuPresented());
    // The plan and the usage are the stand-in's: plan "pro" (shown by its name), 184 of 1200 and 12 of 500 used.
    AccountPopover *popover = j.accountView()->accountMenu()->popover();
    // The user is an optional, dereferenced without a check: startApplication() does not finish
    // successfully until it holds a value.
    EXPECT_EQ(popover->header()->text(), j.accountView()->controller()->shellState().accountUser()->displayName());
    EXPECT_EQ(popover->planValue()->text(), QStringLiteral("Pro"));
    // The text is compared only once the usage value shows.
    EXPECT_TRUE(waitUntil([&] { return popover->remainingValue()->isVisible(); }));
    // What remains is the limit less what is used: 1200 - 184 = 1016, written with a thousands
    // separator, and 500 - 12 = 488 on the next line.
    EXPECT_EQ(popover->remainingValue()->text(), QStringLiteral("1,016 of 1,200"));
    EXPECT_EQ(popover->aiRemainingValue()->text(), QStringLiteral("488 of 500"));
    // Assistive technology meets a named menu holding its rows.
    QAccessibleInterface *menu = QAccessible::queryAccessibleInterface(popover);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name), QStringLiteral("Account"));
    QStringList rows;
    for (int i = 0; i < menu->childCount(); ++i)
        rows << menu->child(i)->text(QAccessible::Name);
    // Only the presence of these rows is required, so other rows and a different order pass. The
    // labels are read as UTF-8 because of the ellipsis in "Settings…".
    for (const char *row : {"Settings…", "Go to dashboard", "Sign out"})
        EXPECT_TRUE(rows.contains(QString::fromUtf8(row))) << row << " in " << rows.join(QStringLiteral(", ")).toStdString();
}

// The button toggles the menu, so it must be closed beforehand. Checking the whole menu here also
// makes sure that it is on screen before a caller presses one of its rows.
void openAccountMenu(ShellJourney &fixture)
{
    journey(fixture).click(QStringLiteral("accountButton"));
    expectAccountMenu(fixture);
}

void expectAccountMenuClosed(ShellJourney &fixture)
{
    ShellControlJourney &j = journey(fixture);
    // The window's disappearance is waited for first; by then the state's flag must have been
    // cleared as well.
    EXPECT_TRUE(waitUntil([&] { return j.visibleWindow(QStringLiteral("account-popover")) == nullptr; }));
    EXPECT_FALSE(j.accountView()->controller()->shellState().isUserMenuPresented());
}

// Needed before any step that uses the rail, which shows only while the sidebar is hidden. It must
// start with the sidebar shown, since choose() looks the item up by its exact text and the same
// menu offers "Show Sidebar" afterwards.
void hideSidebar(ShellJourney &fixture)
{
    journey(fixture).choose(QStringLiteral("View"), QStringLiteral("Hide Sidebar"));
    expectSidebarShown(fixture, false);
}

// Opened with nothing to act on, the Transcript menu says why instead of opening empty.
void expectNoTranscriptMenu(ShellJourney &fixture)
{
    // menu() clicks the title in the menu bar, which fills the menu, so its actions are read after
    // that. Unlike menuAction(), it leaves the menu open, and TearDown closes it.
    QMenu *transcript = journey(fixture).menu(QStringLiteral("Transcript"));
    ASSERT_NE(transcript, nullptr);
    // Exactly one entry is required, which also makes the first() calls below valid.
    ASSERT_EQ(transcript->actions().size(), 1);
    EXPECT_EQ(transcript->actions().first()->text(), QStringLiteral("No Transcript Selected"));
    EXPECT_FALSE(transcript->actions().first()->isEnabled());
}

void expectWorkspacePopover(ShellJourney &fixture, const QString &switcher)
{
    // The lookup skips hidden widgets, so it gives null when the named switcher is not the one on
    // screen. The sidebar's and the rail's switchers share this check under their different names.
    auto *view = qobject_cast<WorkspaceSwitcherView *>(journey(fixture).visibleWidget(switcher));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(waitUntil([&] { return view->isPopoverPresented(); }));
}

// GoogleTest calls this while registering the tests, before any fixture exists. Building a row
// must therefore not touch the application; only its functions may, once the test runs. Names are
// kept as bare pointers, so they must be string literals.
std::vector<ShellControl> shellControls()
{
    return {
        {"View › Hide Sidebar, then Show Sidebar",
         [](ShellJourney &j) { journey(j).choose(QStringLiteral("View"), QStringLiteral("Hide Sidebar")); },
         [](ShellJourney &j) {
             // The first half of the toggle is checked before the way back is tried; otherwise a
             // control that did nothing at all would end in the expected state.
             expectSidebarShown(j, false);
             journey(j).choose(QStringLiteral("View"), QStringLiteral("Show Sidebar"));
             expectSidebarShown(j, true);
         }},
        {"Toolbar › Toggle sidebar, twice", [](ShellJourney &j) { journey(j).click(QStringLiteral("sidebarToggleButton")); },
         [](ShellJourney &j) {
             expectSidebarShown(j, false);
             journey(j).click(QStringLiteral("sidebarToggleButton"));
             expectSidebarShown(j, true);
         }},
        {"Ctrl+Alt+S", [](ShellJourney &j) { journey(j).press(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)); },
         [](ShellJourney &j) { expectSidebarShown(j, false); }},
        {"Edit › Search and Commands…",
         [](ShellJourney &j) { journey(j).choose(QStringLiteral("Edit"), QStringLiteral("Search and Commands…")); },
         expectPalette},
        {"Ctrl+K", [](ShellJourney &j) { journey(j).press(QKeySequence(Qt::CTRL | Qt::Key_K)); }, expectPalette},
        {"Sidebar › Search anything", [](ShellJourney &j) { journey(j).click(QStringLiteral("sidebarSearchButton")); },
         expectPalette},
        {"Rail › Search anything",
         [](ShellJourney &j) {
             // The rail's button is hidden until the sidebar goes, and click() would wait for it
             // in vain.
             hideSidebar(j);
             journey(j).click(QStringLiteral("railSearchButton"));
         },
         expectPalette},
        {"Rail › Library pins the panel, Ask Quendel closes it",
         [](ShellJourney &j) {
             hideSidebar(j);
             journey(j).click(QStringLiteral("railLibraryButton"));
         },
         [](ShellJourney &j) {
             // The reference stays in use across the click below, so the same state object is read
             // before and after it.
             WorkspaceShellState &shell = journey(j).accountView()->controller()->shellState();
             EXPECT_TRUE(shell.library().isPresented());
             EXPECT_TRUE(shell.library().isPinned());
             // The panel is pinned at this point, so this shows that choosing Ask closes even a
             // pinned panel.
             journey(j).click(QStringLiteral("railAskButton"));
             EXPECT_FALSE(shell.library().isPresented());
             EXPECT_TRUE(shell.isAskSelected());
         }},
        {"Edit › Find in Transcript… is disabled while no transcript is open",
         [](ShellJourney &) {},
         [](ShellJourney &j) {
             // menuAction() only looks the item up and closes the menu again. choose() would not
             // do, as it fails on a disabled item.
             QAction *find = journey(j).menuAction(QStringLiteral("Edit"), QStringLiteral("Find in Transcript…"));
             ASSERT_NE(find, nullptr);
             EXPECT_FALSE(find->isEnabled());
         }},
        {"Transcript menu says so while no transcript is selected", [](ShellJourney &) {}, expectNoTranscriptMenu},
        {"Transcript menu says so on the Ask screen", [](ShellJourney &j) {
             hideSidebar(j);
             journey(j).click(QStringLiteral("railAskButton"));
         },
         [](ShellJourney &j) {
             // Checked first, so that the menu's message is known to be read on the Ask screen and
             // not on the library's.
             EXPECT_TRUE(journey(j).accountView()->controller()->shellState().isAskSelected());
             expectNoTranscriptMenu(j);
         }},
        {"File › Settings…", [](ShellJourney &j) { journey(j).choose(QStringLiteral("File"), QStringLiteral("Settings…")); },
         expectSettingsWindow},
        {"Ctrl+,", [](ShellJourney &j) { journey(j).press(QKeySequence(Qt::CTRL | Qt::Key_Comma)); }, expectSettingsWindow},
        {"Help › Report a bug…", [](ShellJourney &j) { journey(j).choose(QStringLiteral("Help"), QStringLiteral("Report a bug…")); },
         expectReportBugWindow},
        {"Help › Check for Updates…",
         [](ShellJourney &j) { journey(j).choose(QStringLiteral("Help"), QStringLiteral("Check for Updates…")); },
         expectWithoutUpdater},
        {"File › Start recording",
         [](ShellJourney &j) { journey(j).choose(QStringLiteral("File"), QStringLiteral("Start recording")); },
         [](ShellJourney &j) {
             // Starting gets 30 seconds instead of the default wait. The session is left running
             // on purpose: TearDown waits until it is no longer busy, then cancels it.
             EXPECT_TRUE(waitUntil([&] { return journey(j).app().recordingModel().isSessionActive(); }, 30s));
         }},
        {"Toolbar › Record",
         [](ShellJourney &j) { journey(j).click(QStringLiteral("recordToolbarButton")); },
         [](ShellJourney &j) {
             EXPECT_TRUE(waitUntil([&] { return journey(j).app().recordingModel().isSessionActive(); }, 30s));
         }},
        {"Sidebar › Account", openAccountMenu, [](ShellJourney &j) {
             // A second click on the avatar closes the menu.
             journey(j).click(QStringLiteral("accountButton"));
             expectAccountMenuClosed(j);
         }},
        {"Rail › Account",
         [](ShellJourney &j) {
             // The rail's avatar is clicked under the same name as the sidebar's; with the sidebar
             // hidden, the lookup by visible widget settles which one is meant.
             hideSidebar(j);
             openAccountMenu(j);
         },
         [](ShellJourney &j) {
             // The popover is sure to have opened: openAccountMenu() asserts it, and a fatal
             // failure there ends the test before this function runs.
             QTest::keyClick(journey(j).visibleWindow(QStringLiteral("account-popover")), Qt::Key_Escape);
             expectAccountMenuClosed(j);
         }},
        {"Account menu › Settings…",
         [](ShellJourney &j) {
             openAccountMenu(j);
             journey(j).click(QStringLiteral("accountSettingsRow"));
         },
         [](ShellJourney &j) {
             expectAccountMenuClosed(j);
             expectSettingsWindow(j);
         }},
        {"Account menu › Go to dashboard",
         [](ShellJourney &j) {
             openAccountMenu(j);
             journey(j).click(QStringLiteral("accountDashboardRow"));
         },
         [](ShellJourney &j) {
             expectAccountMenuClosed(j);
             // SetUp registers the fixture's browser as the handler for http links, so the address
             // is recorded instead of opening a real browser. The check is fatal because last()
             // needs a non-empty list.
             ASSERT_FALSE(journey(j).browser().addresses.isEmpty());
             // The web application's start page, in the team workspace when one is selected.
             QString expected = journey(j).server().baseUrl().toString() + QStringLiteral("/");
             // With base address B, the personal workspace expects "B/" and a selected team T
             // expects "B/?workspace_uuid=T". SetUp clears stored selections, but the store is
             // asked anyway, so the row holds in either case.
             if (const auto team = journey(j).app().workspaceStore().organizationWorkspaceUUID())
                 expected += QStringLiteral("?workspace_uuid=") + *team;
             EXPECT_EQ(journey(j).browser().addresses.last().toString().toStdString(), expected.toStdString());
         }},
        {"Account menu › Check for updates…",
         [](ShellJourney &j) {
             openAccountMenu(j);
             journey(j).click(QStringLiteral("accountUpdatesRow"));
         },
         [](ShellJourney &j) {
             expectAccountMenuClosed(j);
             expectWithoutUpdater(j);
         }},
        {"Sidebar › Workspace switcher", [](ShellJourney &j) { journey(j).click(QStringLiteral("sidebarWorkspaceSwitcher")); },
         [](ShellJourney &j) { expectWorkspacePopover(j, QStringLiteral("sidebarWorkspaceSwitcher")); }},
        {"Rail › Workspace switcher",
         [](ShellJourney &j) {
             hideSidebar(j);
             journey(j).click(QStringLiteral("railWorkspaceSwitcher"));
         },
         [](ShellJourney &j) { expectWorkspacePopover(j, QStringLiteral("railWorkspaceSwitcher")); }},
        {"Workspace switcher › Manage Workspaces",
         [](ShellJourney &j) {
             journey(j).click(QStringLiteral("sidebarWorkspaceSwitcher"));
             // This button sits in the popover that the previous click opens; click() waits for it
             // to show and be enabled, so no separate wait is needed.
             journey(j).click(QStringLiteral("manage-workspaces"));
         },
         [](ShellJourney &j) {
             expectSettingsWindow(j);
             auto *view = qobject_cast<QuendelSettingsView *>(SettingsWindowController::shared().window()->content());
             ASSERT_NE(view, nullptr);
             // The window being open is not enough: it must have come up on the workspace tab.
             EXPECT_EQ(view->sidebar()->selectedTab(), SettingsTab::Workspace);
         }},
    };
}

TEST_P(ShellControlJourney, DoesWhatItSays)
{
    const ShellControl &control = GetParam();
    // Failures then carry the row's full wording, which the test's own name loses in caseName().
    SCOPED_TRACE(control.name);
    control.use(*this);
    // An ASSERT inside a called function leaves only that function, so a failed path has to be
    // noticed here. Without this, the effect would be checked on a window the user's path never
    // reached. Plain EXPECT failures do not stop the test.
    if (HasFatalFailure())
        return;
    control.expect(*this);
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique.
// Everything else is dropped, including each byte of "›" and "…", and the index keeps shortened
// names apart: "Ctrl+K" at index 4 becomes "4_CtrlK" and "Ctrl+," at index 12 becomes "12_Ctrl".
// Inserting a row renumbers those after it, which matters to test filters that spell out a name.
std::string caseName(const ::testing::TestParamInfo<ShellControl> &info)
{
    std::string name;
    for (const char *c = info.param.name; *c; ++c)
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9'))
            name += *c;
    return std::to_string(info.index) + '_' + name;
}

INSTANTIATE_TEST_SUITE_P(Shell, ShellControlJourney, ::testing::ValuesIn(shellControls()), caseName);

} // namespace
} // namespace quendel::test
