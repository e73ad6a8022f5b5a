// Journeys through the shell that take more than one step: signing out from the account menu, the
// workspace lock of a recording, the settings window asked for a pane while open, a report window
// opened again, a notification's answer raising the window, and the account menu's screenshot.

#include "shelljourney.h"

#include "account/reportbugview.h"
#include "account/workspaceswitcherrow.h"
#include "account/workspaceswitcherview.h"
#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "notifications/pushnotificationmanager.h"
#include "platform/notifications/notificationresponse.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "screenshotfolder.h"
#include "session/authmanager.h"
#include "session/secretservicestore.h"
#include "session/views/authrootview.h"
#include "session/views/loginview.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingssidebar.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "standin/reply.h"
#include "standin/standinoauth.h"
#include "api/endpoints/accountendpoints.h"
#include "taskfailure.h"
#include "windowclick.h"
#include "testsupport.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"
#include "window/accountviewcontroller.h"
#include "ui/design/theme.h"
#include "ui/navigation/transcriptinlinetitle.h"
#include "ui/navigation/workspacecommandpalette.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"
#include "window/transcriptheaderview.h"
#include "window/transcriptreadercolumn.h"
#include "app/appjourney.h"
#include "transcripts/chat/promptinputtextview.h"
#include "transcripts/chat/transcriptchatcomposer.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "transcripts/readerpane/transcripttoastview.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWindow>
#include <QScreen>
#include <QSettings>
#include <QScopeGuard>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

const QString organizationUuid = QStringLiteral("b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c");

// Reads the token through a store of its own and not through AuthManager, so the answer shows what
// was really persisted. The service name must match the one the application stores under, or the
// lookup finds nothing. An empty optional means that no token is stored.
std::optional<QString> storedRefreshToken()
{
    SecretServiceStore secretStore(QStringLiteral("io.tarnelo.Quendel.auth"));
    return await(secretStore.readString(AuthManager::refreshTokenAccount()));
}

class ShellFlowJourney : public ShellJourney {
protected:
    // Looks among the account view's descendants by object name. The result is null when none
    // matches, so callers check it before use.
    WorkspaceSwitcherView *switcher(const QString &name) const
    {
        return accountView()->findChild<WorkspaceSwitcherView *>(name);
    }
};

TEST_F(ShellFlowJourney, SignOutFromTheAccountMenuHoldsAndTheNextSignInWorks)
{
    // The token may be written some time after the sign-in. Without this wait, the later check
    // that it is gone could pass merely because it had not been stored yet.
    ASSERT_TRUE(waitUntil([] { return storedRefreshToken().has_value(); }));
    // Requests asked for in the same turn as the sign-out, as the window's reloads and the push
    // registration ask for theirs.
    std::vector<QCoro::Task<UserProfile>> askedAtSignOut;
    // With sender and receiver on one thread, the slot runs inside the emission, so its request is
    // made while the sign-out is still in progress and before control returns to the test.
    const QMetaObject::Connection told =
        QObject::connect(&app().authManager(), &AuthManager::isAuthenticatedChanged, &app(), [&](bool signedIn) {
            if (!signedIn)
                askedAtSignOut.push_back(fetchUser(app().apiClient()));
        });
    // The slot refers to locals of this test and must be disconnected before they go. Being
    // declared after the vector, the guard runs before the vector is destroyed, also when an
    // ASSERT returns early.
    const auto untell = qScopeGuard([&] { QObject::disconnect(told); });

    click(QStringLiteral("accountButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    // Cleared only once the menu is open, so the recordings checked below begin with the sign-out
    // click.
    server().clearRequests();
    click(QStringLiteral("accountSignOutRow"));
    // A second moment to cover: this request is made outside the signal, straight after the click
    // returns.
    askedAtSignOut.push_back(fetchUser(app().apiClient()));

    AuthRootView *root = app().mainWindow()->rootView();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<LoginView *>(root->currentScreen()) != nullptr; }));
    EXPECT_EQ(visibleWindow(QStringLiteral("account-popover")), nullptr);
    // Each task is moved into failureOf, so the vector's entries are spent afterwards. A null
    // result would mean that the request succeeded.
    for (auto &asked : askedAtSignOut)
        EXPECT_NE(failureOf(std::move(asked)), nullptr) << "a request asked for after the sign-out went through";
    // What follows the sign-out is what counts: five seconds on, nobody is signed in again.
    processEventsFor(5s);
    EXPECT_FALSE(app().authManager().isAuthenticated());
    EXPECT_NE(qobject_cast<LoginView *>(root->currentScreen()), nullptr) << "the sign-in card no longer shows";
    EXPECT_TRUE(server().requests("POST", standin::StandinOAuth::tokenPath).isEmpty()) << "a refresh grant was sent";
    // Requests as such may still leave after the sign-out; the rule is that none of them carries
    // an Authorization header.
    for (const standin::RecordedRequest &request : server().requests())
        EXPECT_TRUE(request.header("Authorization").isEmpty())
            << "an authenticated request left: " << request.method.toStdString() << ' ' << request.path().toStdString();
    EXPECT_FALSE(storedRefreshToken().has_value());

    // The next sign-in works.
    auto *login = qobject_cast<LoginView *>(root->currentScreen());
    ASSERT_NE(login, nullptr);
    clickInWindow(login->signInButton());
    // Both conditions are needed: the manager can report the sign-in before the account view has
    // been built again.
    ASSERT_TRUE(waitUntil([&] { return app().authManager().isAuthenticated() && accountView() != nullptr; }));
    EXPECT_TRUE(waitUntil([] { return storedRefreshToken().has_value(); }));
}

TEST_F(ShellFlowJourney, ARecordingLocksBothSwitchersWithTheHintAndItsEndUnlocksThem)
{
    WorkspaceSwitcherView *sidebar = switcher(QStringLiteral("sidebarWorkspaceSwitcher"));
    WorkspaceSwitcherView *rail = switcher(QStringLiteral("railWorkspaceSwitcher"));
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(rail, nullptr);
    ASSERT_TRUE(sidebar->isEnabled());

    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    RecordingViewModel &recording = app().recordingModel();
    ASSERT_TRUE(waitUntil([&] { return recording.isSessionActive(); }, 30s));
    const QString hint = QStringLiteral("Finish the current recording before switching workspaces.");
    for (WorkspaceSwitcherView *view : {sidebar, rail}) {
        EXPECT_FALSE(view->isEnabled());
        EXPECT_TRUE(view->toolTip().contains(hint)) << view->toolTip().toStdString();
    }
    // A click on the locked switcher opens nothing.
    clickInWindow(sidebar);
    EXPECT_FALSE(sidebar->isPopoverPresented());

    // Once it runs (a recording still starting refuses to be cancelled), the user discards it.
    ASSERT_TRUE(waitUntil([&] { return recording.isRecording() && !recording.isBusy(); }, 30s));
    await(recording.cancel());
    ASSERT_TRUE(waitUntil([&] { return !recording.isSessionActive(); }, 30s));
    for (WorkspaceSwitcherView *view : {sidebar, rail}) {
        EXPECT_TRUE(view->isEnabled());
        EXPECT_FALSE(view->toolTip().contains(hint));
    }

    // Choosing the team workspace now loads its library.
    server().clearRequests();
    click(QStringLiteral("sidebarWorkspaceSwitcher"));
    ASSERT_TRUE(waitUntil([&] { return sidebar->isPopoverPresented(); }));
    WorkspaceSwitcherRow *team = nullptr;
    // Rows are told apart by their text, so the test doesn't depend on the order in which the
    // workspaces are listed. `team` stays null if none matches.
    for (WorkspaceSwitcherRow *row : sidebar->popover()->findChildren<WorkspaceSwitcherRow *>())
        if (row->text() == QStringLiteral("Tarnelo Research"))
            team = row;
    ASSERT_NE(team, nullptr);
    clickInWindow(team);
    // Other list requests may be recorded too, so one with the right header is enough. The path is
    // the same for each workspace; only the header shows whose library was asked for.
    EXPECT_TRUE(waitUntil([&] {
        for (const auto &request : server().requests("GET", "/v1/transcript/list/"))
            if (request.header("X-Workspace-UUID") == organizationUuid.toUtf8())
                return true;
        return false;
    }));
    EXPECT_EQ(sidebar->currentWorkspaceName(), QStringLiteral("Tarnelo Research"));
}

TEST_F(ShellFlowJourney, APaneAskedForWhileTheSettingsAreOpenIsShown)
{
    // Starts on a pane that neither later step asks for. Region, then Workspace, then Preferences:
    // each step has to change the selected tab to pass.
    QSettings().setValue(QuendelSettingsView::selectedPaneKey, QStringLiteral("region"));
    press(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    SettingsWindow *settings = SettingsWindowController::shared().window();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isVisible(); }));
    auto *view = qobject_cast<QuendelSettingsView *>(settings->content());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->sidebar()->selectedTab(), SettingsTab::Region);
    // Opening the settings refreshes the workspaces, which the switcher shows as loading meanwhile.
    ASSERT_TRUE(waitUntil([&] { return view->model().hasSettings() && !app().workspaceStore().isLoading(); }));

    // "Manage Workspaces" turns the open window to the workspace pane.
    app().mainWindow()->activateWindow();
    click(QStringLiteral("sidebarWorkspaceSwitcher"));
    click(QStringLiteral("manage-workspaces"));
    // Compared by pointer, because a window or view closed and built again could look the same and
    // would still fail here.
    EXPECT_EQ(SettingsWindowController::shared().window(), settings);
    EXPECT_EQ(settings->content(), view) << "the open window keeps its content";
    EXPECT_EQ(view->sidebar()->selectedTab(), SettingsTab::Workspace);

    // The recording panel's "Recording Settings…" turns it to the preferences: a recording started
    // from the toolbar brings up the panel, whose options button opens the menu that holds it.
    app().mainWindow()->activateWindow();
    click(QStringLiteral("recordToolbarButton"));
    RecordingHUDWindowController &hud = app().recordingHUD();
    ASSERT_TRUE(waitUntil([&] { return hud.isPanelVisible() && hud.view(); }, 30s));
    // The lambda gets the open menu and clicks inside it. Its ASSERT leaves only the lambda, so if
    // the item is absent, the wait for the Preferences tab below is what ends the test.
    ASSERT_TRUE(clickOpeningMenu(&hud.view()->optionsButton(), [](QMenu *options) {
        const QList<QAction *> items = options->actions();
        const auto item = std::find_if(items.cbegin(), items.cend(),
                                       [](QAction *action) { return action->text() == QStringLiteral("Recording Settings…"); });
        ASSERT_NE(item, items.cend());
        clickInWindow(options, Qt::LeftButton, {}, options->actionGeometry(*item).center());
    }));
    ASSERT_TRUE(waitUntil([&] { return view->sidebar()->selectedTab() == SettingsTab::Preferences; }));
    EXPECT_TRUE(settings->isVisible());
    // The setting is kept beyond this test, so the key goes, or a later test would open the
    // settings on a pane chosen here.
    QSettings().remove(QuendelSettingsView::selectedPaneKey);
}

TEST_F(ShellFlowJourney, AReportWindowOpenedAgainStartsWithoutTheEarlierOutcome)
{
    // This route stays in force, unlike one set with once(), so a repeated attempt to send would
    // fail as well.
    server().on("POST", "/v1/reports/init", standin::Reply::json(500, {{"message", "Reports are resting"}}));
    choose(QStringLiteral("Help"), QStringLiteral("Report a bug…"));
    auto *first = qobject_cast<ReportBugView *>(visibleWindow(QStringLiteral("report-bug")));
    ASSERT_NE(first, nullptr);
    clickInWindow(first->sendButton());
    ASSERT_TRUE(waitUntil([&] { return first->errorLabel()->isVisible(); }, 30s));
    EXPECT_FALSE(first->errorLabel()->text().isEmpty());
    clickInWindow(first->cancelButton());
    // The first window must be gone before the menu is used again; otherwise visibleWindow could
    // return the old one as `second`.
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("report-bug")) == nullptr; }));

    choose(QStringLiteral("Help"), QStringLiteral("Report a bug…"));
    auto *second = qobject_cast<ReportBugView *>(visibleWindow(QStringLiteral("report-bug")));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->errorLabel()->isVisible());
    EXPECT_FALSE(second->statusLabel()->isVisible());
    EXPECT_TRUE(second->sendButton()->isEnabled());
}

TEST_F(ShellFlowJourney, TheReportWindowBelongsToTheMainWindowAndASentReportIsConfirmed)
{
    // Sends one report from the Help menu and checks its confirmation. It is called once per
    // screen, so both get the same checks.
    const auto sendReport = [&] {
        choose(QStringLiteral("Help"), QStringLiteral("Report a bug…"));
        // The window goes away within this lambda, once the report is sent. A QPointer turns null
        // if its object is deleted, where a plain pointer would dangle.
        QPointer<ReportBugView> report = qobject_cast<ReportBugView *>(visibleWindow(QStringLiteral("report-bug")));
        ASSERT_NE(report, nullptr);
        ASSERT_NE(report->windowHandle(), nullptr);
        // The transient parent tells the window system which window this one belongs to. It is a
        // property of the native window, hence the check for a handle first.
        EXPECT_EQ(report->windowHandle()->transientParent(), app().mainWindow()->windowHandle());
        clickInWindow(report->sendButton());
        ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("report-bug")) == nullptr; }, 30s));
        // The main window says that the report went, whichever screen it shows.
        EXPECT_TRUE(waitUntil([&] {
            // The window can hold more than one toast view, so they are all searched, and a
            // visible one with this message counts.
            for (TranscriptToastView *toast : app().mainWindow()->findChildren<TranscriptToastView *>())
                if (toast->isVisible() && toast->message() == QStringLiteral("Report sent."))
                    return true;
            return false;
        })) << "no confirmation on screen";
    };

    // Over the reader.
    ASSERT_TRUE(clickLibraryRow(*accountView(), accountView()->controller()->transcriptsModel().transcripts().first().recordId));
    ASSERT_TRUE(waitUntil([&] { return accountView()->controller()->hasLoadedDetail(); }));
    sendReport();
    // The first confirmation has to be gone before the second report, or the second sendReport
    // could take the old toast for its own.
    ASSERT_TRUE(waitUntil([&] { return !accountView()->controller()->toasts().toast(); }, 10s));

    // Over the Ask screen.
    auto *rows = accountView()->findChild<LibraryPanelView *>();
    ASSERT_NE(rows, nullptr);
    LibraryPanelModel &items = accountView()->libraryPanel()->model();
    // The entry is found by its kind, since its row depends on what else the panel lists. It is
    // then scrolled into view, because the click needs a point inside the viewport.
    const QModelIndex ask = items.index(items.rowOf(LibraryPanelItemKind::AskEntry));
    rows->scrollTo(ask);
    clickInWindow(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(ask).center());
    ASSERT_TRUE(waitUntil([&] { return accountView()->routedContent() != accountView()->readerColumn(); }));
    sendReport();
}

TEST_F(ShellFlowJourney, ANotificationAnswerRaisesTheWindowWithItsActivationToken)
{
    // Starts from an unset variable, so the value read at the end was put there during this test.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    app().mainWindow()->showMinimized();
    // Minimizing may take effect later. Without this wait, the check for a raised window could
    // pass before the window had ever been minimized.
    ASSERT_TRUE(waitUntil([&] { return app().mainWindow()->isMinimized(); }));

    // The user clicks a meeting prompt; the notification service handed out a token with the click.
    NotificationResponse response;
    response.actionIdentifier = NotificationResponse::defaultActionIdentifier;
    response.userInfo = {{QStringLiteral("type"), QStringLiteral("calendar_recording_prompt")}};
    response.activationToken = QStringLiteral("journey-activation-41");
    app().pushNotificationManager().responder().handleResponse(response);

    EXPECT_TRUE(waitUntil([&] { return !app().mainWindow()->isMinimized() && app().mainWindow()->isVisible(); }));
    // Off Wayland nobody takes the token, so it is still where the window system integration reads it.
    EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("journey-activation-41"));
    // The environment belongs to the whole process, so the token is removed before other tests
    // open or raise windows.
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

/// The colour of the most opaque pixel of `widget` drawn alone: its text or its border.
QColor strongestColour(QWidget *widget, const QRect &area = {})
{
    // Drawn on nothing, without the window's background, so only the widget's own paint shows.
    const QRect drawn = area.isNull() ? widget->rect() : area;
    // Only as large as the part drawn. For the area QRect(0, 0, 2, h) the canvas is 2 pixels wide
    // and holds the widget's left edge alone.
    QImage canvas(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    widget->render(&canvas, QPoint(), QRegion(drawn), QWidget::DrawChildren);
    // Premultiplied pixels store each channel scaled by alpha, and the conversion undoes this: a
    // stored red of 100 at alpha 128 becomes about 199, the colour that was painted with.
    const QImage image = canvas.convertToFormat(QImage::Format_ARGB32);
    QColor strongest(Qt::transparent);
    // The comparison is strict, so among equally opaque pixels the first one wins, row by row from
    // the top. If nothing was painted, the result stays fully transparent.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > strongest.alpha())
                strongest = pixel;
    return strongest;
}

// Each channel is compared on its own and alpha is left out. With a tolerance of 8, a red of 100
// matches 108 but not 109, however close green and blue are.
bool isNear(const QColor &colour, const QColor &expected, int tolerance)
{
    return qAbs(colour.red() - expected.red()) <= tolerance && qAbs(colour.green() - expected.green()) <= tolerance
        && qAbs(colour.blue() - expected.blue()) <= tolerance;
}

// Includes alpha, as #AARRGGBB, so a failure message starting with #00 shows that nothing was
// painted at all.
std::string describe(const QColor &colour)
{
    return colour.name(QColor::HexArgb).toStdString();
}

TEST_F(ShellFlowJourney, ALightDarkSwitchRepaintsTheTitleEditBarAndThePaletteInTheNewColours)
{
    AppearanceProvider &appearance = Theme::shared().appearance();
    appearance.setColorScheme(ColorScheme::Light);
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });

    // The edit bar of the shown transcript's title: the library's first row clicked, then a double
    // click on the title.
    AccountViewController &controller = *accountView()->controller();
    // A copy, so the record's id stays usable even if the model replaces its list while events are
    // processed.
    const TranscriptSummary shown = controller.transcriptsModel().transcripts().first();
    ASSERT_TRUE(clickLibraryRow(*accountView(), shown.recordId));
    TranscriptHeaderView *header = accountView()->readerColumn()->headerView();
    ASSERT_TRUE(waitUntil([&] { return header->title() && header->title()->heading()->isVisible(); }));
    TranscriptInlineTitle *title = header->title();
    // The event is sent to the native window at the heading's centre, mapped into that window's
    // coordinates, so Qt finds the widget under the point as it would for a user's double click.
    const auto doubleClickTitle = [title] {
        QWidget *window = title->window();
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {},
                           title->heading()->mapTo(window, title->heading()->rect().center()));
    };
    doubleClickTitle();
    ASSERT_TRUE(waitUntil([&] { return title->editBar()->isVisible(); }));
    // Samples a strip 2 pixels wide at the left edge, so the border decides the colour and not the
    // text. Each call paints the bar again and therefore sees the current scheme.
    const auto borderColour = [&] { return strongestColour(title->editBar(), QRect(0, 0, 2, title->editBar()->height())); };
    // Both accents are resolved for a named scheme, so the expected values don't depend on the
    // scheme in force.
    const QColor lightAccent = palette::workspaceAccentColor.resolve(ColorScheme::Light);
    const QColor darkAccent = palette::workspaceAccentColor.resolve(ColorScheme::Dark);
    EXPECT_TRUE(isNear(borderColour(), lightAccent, 8)) << describe(borderColour());
    // Ends the edit before the palette opens. A second double click starts it again under the dark
    // scheme.
    QTest::keyClick(title->field(), Qt::Key_Escape);

    // The palette's footer text in the secondary colour.
    press(QKeySequence(Qt::CTRL | Qt::Key_K));
    WorkspaceCommandPalette *commandPalette = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        return (commandPalette = qobject_cast<WorkspaceCommandPalette *>(visibleWidget(QStringLiteral("commandPalette")))) != nullptr;
    }));
    QLabel *footer = nullptr;
    for (QLabel *label : commandPalette->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("Search this workspace"))
            footer = label;
    ASSERT_NE(footer, nullptr);
    const QColor lightSecondary = palette::workspaceSecondaryTextColor.resolve(ColorScheme::Light);
    const QColor darkSecondary = palette::workspaceSecondaryTextColor.resolve(ColorScheme::Dark);
    // Text gets a wider tolerance than the border, 24 against 8: thin antialiased strokes may have
    // no fully opaque pixel, and undoing the premultiplication of a partly transparent one rounds
    // its channels.
    EXPECT_TRUE(isNear(strongestColour(footer), lightSecondary, 24)) << describe(strongestColour(footer));

    // The desktop turns dark: the open palette and, once editing again, the title's bar follow.
    appearance.setColorScheme(ColorScheme::Dark);
    processEventsFor(50ms);
    // This is the same label as before the switch, so a match shows that the open palette changed
    // its colours and was not merely built anew.
    EXPECT_TRUE(isNear(strongestColour(footer), darkSecondary, 24)) << describe(strongestColour(footer));
    QTest::keyClick(commandPalette, Qt::Key_Escape);
    // The palette must be gone before the next double click, which could otherwise land on it
    // instead of the title.
    ASSERT_TRUE(waitUntil([&] { return visibleWidget(QStringLiteral("commandPalette")) == nullptr; }));
    doubleClickTitle();
    ASSERT_TRUE(waitUntil([&] { return title->editBar()->isVisible(); }));
    EXPECT_TRUE(isNear(borderColour(), darkAccent, 8)) << describe(borderColour());
}

TEST_F(ShellFlowJourney, AccountMenuScreenshot)
{
    // The shot below is read from the screen itself, so it needs a window system that really shows
    // the windows together.
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    click(QStringLiteral("accountButton"));
    QWidget *popover = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (popover = visibleWindow(QStringLiteral("account-popover"))) != nullptr; }));
    processEventsFor(300ms);
    const QString folder = screenshotFolder();
    // The window with the menu over it, as the screen shows them.
    const QRect area = app().mainWindow()->frameGeometry().united(popover->frameGeometry());
    // Window id 0 stands for the whole screen, so the menu, a window of its own, appears over the
    // main one. The grab() below instead draws the popover by itself.
    const QPixmap shot = app().mainWindow()->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(shot.save(folder + QStringLiteral("/journey-account-menu.png")));
    EXPECT_TRUE(popover->grab().save(folder + QStringLiteral("/journey-account-popover.png")));
}

/// The main window as the screen shows it, saved as `name` in light and in dark.
void photographWindow(QWidget *window, const QString &name)
{
    AppearanceProvider &appearance = Theme::shared().appearance();
    for (const ColorScheme scheme : {ColorScheme::Light, ColorScheme::Dark}) {
        appearance.setColorScheme(scheme);
        // The shot copies what the screen shows, so the repaint in the new scheme must have
        // reached it first.
        processEventsFor(150ms);
        const QRect area = window->frameGeometry();
        const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        const QString suffix = scheme == ColorScheme::Dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/") + name + suffix));
    }
    // Also reached when a shot could not be saved, since EXPECT doesn't return. The caller goes on
    // with the desktop's scheme.
    appearance.setColorScheme(std::nullopt);
}

TEST_F(ShellFlowJourney, FailedChatAndSentReportScreenshots)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    AccountView *view = accountView();
    TranscriptListViewModel &list = view->controller()->transcriptsModel();
    ASSERT_TRUE(clickLibraryRow(*view, list.transcripts().first().recordId));
    ASSERT_TRUE(waitUntil([&] { return view->controller()->hasLoadedDetail(); }));

    // A question the chat service fails on: the failure shows once, in the notice under it.
    server().once("POST", "/chat", standin::Reply::json(503, {{"message", "The chat service is busy."}}));
    TranscriptChatComposer *composer = view->readerColumn()->composer();
    clickInWindow(composer->input());
    QTest::keyClicks(composer->input(), QStringLiteral("What was decided?"));
    QTest::keyClick(composer->input(), Qt::Key_Return, Qt::ControlModifier);
    QWidget *notice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (notice = visibleWidget(QStringLiteral("transcriptChatNotice"))) != nullptr; }));
    processEventsFor(300ms);
    photographWindow(app().mainWindow(), QStringLiteral("journey-chat-failure"));

    // A report sent from Help › Report a bug is confirmed in the main window.
    choose(QStringLiteral("Help"), QStringLiteral("Report a bug…"));
    auto *report = qobject_cast<ReportBugView *>(visibleWindow(QStringLiteral("report-bug")));
    ASSERT_NE(report, nullptr);
    clickInWindow(report->sendButton());
    // Asks the presenter, which holds an optional toast, and so doesn't depend on which view draws
    // it.
    ASSERT_TRUE(waitUntil([&] { return view->controller()->toasts().toast().has_value(); }, 30s));
    // The toast leaves by itself, as the report test above relies on, so the pause is short. With
    // the two pauses of 150 ms in photographWindow, the dark shot comes at least 400 ms after the
    // toast was seen.
    processEventsFor(100ms);
    photographWindow(app().mainWindow(), QStringLiteral("journey-report-sent"));
}

} // namespace
} // namespace quendel::test
