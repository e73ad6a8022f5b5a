// The settings window's content against the stand-in's demo settings, offscreen.

#include "api/apiclient.h"
#include "core/preferences.h"
#include "session/support/sessionfixture.h"
#include "session/workspacestore.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingsaccountpane.h"
#include "settings/settingsconnectionspane.h"
#include "settings/settingsdetailheader.h"
#include "settings/settingspreferencespane.h"
#include "settings/settingsregionpane.h"
#include "settings/settingssavefooter.h"
#include "settings/settingssidebar.h"
#include "settings/settingsstatusbanner.h"
#include "settings/settingsstatusbadge.h"
#include "settings/settingsviewmodel.h"
#include "standin/demosettings.h"
#include "standin/gate.h"
#include "standinworkspaces.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

namespace quendel {
namespace {

// A check box or radio button answers clicks on its mark and its text only.
void clickMark(QWidget *button)
{
    // A click lands in the widget's centre by default, which can lie beyond the text when the
    // button is stretched. Eight pixels from the left edge at half height hits the mark.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

using nlohmann::json;
using standin::Reply;

// Runs the settings view with a session, a workspace store and a local server that keeps demo
// settings. show() builds a view from a stored pane name, and showLoaded() signs in first and
// waits until the settings have arrived. Tests then move between panes with choose(), reach the
// current one through pane(), and check the widgets, the model's draft and the requests the server
// recorded. The selected pane and the HUD switch live in preferences shared across the process, so
// SetUp resets both.
class QuendelSettingsViewTest : public test::SessionFixture {
protected:
    void SetUp() override
    {
        // Must run first: the browser, manager and server used below belong to the base fixture.
        SessionFixture::SetUp();
        browser.setOpens(true);
        client = std::make_unique<APIClient>(manager(), server.serviceHosts());
        store = std::make_unique<WorkspaceStore>(*client, settings);
        // The client and the store refer to each other, so the store is built on the client and
        // only then handed back to it as its workspace context.
        client->setWorkspaceContext(store.get());
        test::serveTwoWorkspaces(server);
        standin::installSettingsRoutes(server, demo);
        demo->setMemberOverrides(QStringLiteral("team-1"),
                                 {{"workspaceUUID", "team-1"}, {"defaults", json::object()}, {"overrides", json::object()},
                                  {"effective", json::object()}, {"inherited", json::object()}});
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QString());
        Preferences::shared().setValue(SettingsPreferencesPane::hideHUDWhenScreenSharingKey, false);
    }

    void TearDown() override
    {
        // The view refers to the manager, so it has to go before the base fixture is torn down.
        // Clearing the stored pane after that leaves no view that could store one again.
        view.reset();
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QString());
        SessionFixture::TearDown();
    }

    QuendelSettingsView &show(const QString &storedPane = {})
    {
        // The view picks its pane from this key while it is being built, so the key is written
        // first.
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, storedPane);
        QuendelSettingsView::Options options;
        options.clock = &clock;
        options.webSettingsURL = QUrl(QStringLiteral("https://app.example.invalid/settings"));
        options.openURL = [this](const QUrl &address) { opened.append(address); };
        // When a view already exists, the new one is built before the assignment destroys the old
        // one, so the two overlap for a moment. A test that needs the old one gone first resets it
        // itself.
        view = std::make_unique<QuendelSettingsView>(manager(), *client, *store, options);
        view->show();
        return *view;
    }

    QuendelSettingsView &showLoaded(const QString &storedPane = {})
    {
        // Signing in before the view is built means it starts with a session and loads the
        // settings on its own.
        signInByRefresh();
        show(storedPane);
        EXPECT_TRUE(test::waitUntil([&] { return view->model().hasSettings() && !view->model().isLoading(); }));
        settle();
        return *view;
    }

    // Lets a pane just made take its place, so that clicks land on it.
    static void settle() { test::processEventsFor(std::chrono::milliseconds(50)); }

    void choose(SettingsTab tab)
    {
        QListWidget *list = view->sidebar()->list();
        // The seven panes are the last rows of the list, and anything above them shifts the index.
        // With eight rows, for example, the first tab is row 1.
        list->setCurrentRow(int(settingstab::allTabs().indexOf(tab)) + (list->count() - 7));
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(view->selectedTab(), tab);
        settle();
    }

    template <typename Pane>
    Pane *pane() const
    {
        // Searches below the current pane's widget, not the widget itself. The result is null when
        // no pane is up or when the current one holds no `Pane`, so it must be fetched again after
        // each choose().
        return view->currentPane() ? view->currentPane()->findChild<Pane *>() : nullptr;
    }

    QStringList requestPaths() const
    {
        QStringList paths;
        for (const auto &request : server.requests())
            paths.append(QString::fromUtf8(request.method + ' ' + request.rawPath));
        return paths;
    }

    std::shared_ptr<standin::DemoSettings> demo = std::make_shared<standin::DemoSettings>(QStringLiteral("us"));
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    // Declared after `directory` so that it is destroyed before it: QSettings writes pending
    // changes when it goes, and the folder must still be there.
    QSettings settings{directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<WorkspaceStore> store;
    std::unique_ptr<QuendelSettingsView> view;
    QList<QUrl> opened;
};

TEST_F(QuendelSettingsViewTest, AStoredPaneOpensAfterTheLoadingStateWithTheWorkspacesFetchedFirst)
{
    signInByRefresh();
    auto gate = std::make_shared<standin::Gate>();
    // Holding the settings reply keeps the view in its loading state, where no pane may exist yet,
    // not even the stored one.
    server.once("GET", "/v1/settings", [gate, this](const auto &) { return demo->settingsReply().heldBy(gate); });
    show(QStringLiteral("billing"));
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_EQ(view->findChild<QWidget *>(QStringLiteral("settingsLoadingState"))->isVisible(), true);
    EXPECT_EQ(view->currentPane(), nullptr);
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return view->currentPane() != nullptr; }));
    EXPECT_EQ(view->selectedTab(), SettingsTab::Billing);
    EXPECT_EQ(view->currentPane()->objectName(), QStringLiteral("plansBillingView"));
    const QStringList paths = requestPaths();
    EXPECT_LT(paths.indexOf(QStringLiteral("GET /v1/workspaces")), paths.indexOf(QStringLiteral("GET /v1/settings")))
        << paths.join(QLatin1Char(',')).toStdString();
}

TEST_F(QuendelSettingsViewTest, TheStoredPaneSelectsTheSidebarAndAChoiceIsStored)
{
    const struct {
        // An unknown or empty stored name falls back to Account.
        const char *stored;
        SettingsTab shown;
    } cases[] = {{"preferences", SettingsTab::Preferences}, {"nonsense", SettingsTab::Account}, {"", SettingsTab::Account}};
    // Nobody is signed in here and nothing is waited for: the selection must be right as soon as
    // the view is built.
    for (const auto &testCase : cases) {
        show(QString::fromLatin1(testCase.stored));
        EXPECT_EQ(view->selectedTab(), testCase.shown) << testCase.stored;
    }
    choose(SettingsTab::Region);
    EXPECT_EQ(Preferences::shared().value(QuendelSettingsView::selectedPaneKey).toString(), QStringLiteral("region"));
    // Reading through a separate QSettings object shows that the choice reached the application's
    // settings and not just the Preferences object.
    EXPECT_EQ(QSettings().value(QuendelSettingsView::selectedPaneKey).toString(), QStringLiteral("region"));
}

TEST_F(QuendelSettingsViewTest, SignedOutShowsTheSignInScreenAndSigningOutResetsTheModel)
{
    // With an idle browser the login does not complete, so it stays in progress until the test
    // cancels it. The button must be disabled for that time and come back afterwards.
    browser.setMode(test::BrowserPlayer::Mode::Idle);
    show();
    auto *title = view->findChild<QLabel *>(QStringLiteral("settingsSignedOutTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->text(), QStringLiteral("Sign in to manage settings."));
    auto *signIn = view->findChild<QPushButton *>(QStringLiteral("settingsSignInButton"));
    QTest::mouseClick(signIn, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return manager().isLoginInProgress(); }));
    EXPECT_FALSE(signIn->isEnabled());
    manager().cancelLogin();
    ASSERT_TRUE(test::waitUntil([&] { return signIn->isEnabled(); }));

    // Drops the signed-out view so that the next part starts with a fresh one that has a session
    // from the beginning.
    view.reset();
    showLoaded();
    EXPECT_FALSE(view->findChild<QLabel *>(QStringLiteral("settingsSignedOutTitle"))->isVisible());
    manager().signOut();
    ASSERT_TRUE(test::waitUntil([&] { return !view->model().hasSettings(); }));
    // Checked with no further wait, so the sign-in screen must be up by the time the model has
    // dropped its settings.
    EXPECT_TRUE(view->findChild<QLabel *>(QStringLiteral("settingsSignedOutTitle"))->isVisible());
}

TEST_F(QuendelSettingsViewTest, AFailedFirstLoadOffersTryAgainAndTheWorkspacePaneHasNoHeaderOnceLoaded)
{
    signInByRefresh();
    // Only the first load fails, so the click on Try again gets the normal reply.
    server.once("GET", "/v1/settings", Reply::json(500, {{"message", "Down"}}));
    show(QStringLiteral("workspace"));
    auto *unavailable = view->findChild<QWidget *>(QStringLiteral("settingsUnavailableState"));
    ASSERT_TRUE(test::waitUntil([&] { return unavailable->isVisible(); }));
    ASSERT_NE(view->detailHeader(), nullptr);
    // While loading has failed, the header names the pane that was asked for and its badge carries
    // the server's message. Once the workspace pane is up, the header is gone altogether.
    EXPECT_EQ(view->detailHeader()->titleLabel()->text(), QStringLiteral("Workspace"));
    EXPECT_EQ(view->detailHeader()->banner()->badge()->text(), QStringLiteral("Down"));
    // Counting from here shows that one click makes exactly one request.
    const int before = int(server.requests("GET", "/v1/settings").size());
    QTest::mouseClick(view->findChild<QPushButton *>(QStringLiteral("settingsTryAgainButton")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return view->currentPane() != nullptr; }));
    EXPECT_EQ(int(server.requests("GET", "/v1/settings").size()), before + 1);
    EXPECT_EQ(view->detailHeader(), nullptr);
}

TEST_F(QuendelSettingsViewTest, AWorkspaceChangeReloadsOverridesOnAnyPaneAndRebuildsBilling)
{
    showLoaded(QStringLiteral("billing"));
    // The old pane may be deleted by the time it is looked at again, so the pointer is only
    // compared and never followed.
    QWidget *billing = view->currentPane();
    const auto overrides = [&] { return int(server.requests("GET", "/v1/workspaces/{id}/member-overrides").size()); };
    store->select(store->workspaces().last());
    ASSERT_TRUE(test::waitUntil([&] { return overrides() == 1 && !view->model().isLoadingWorkspaceAutomation(); }));
    EXPECT_NE(view->currentPane(), billing);

    choose(SettingsTab::Account);
    // Going to the first workspace and back brings the count from 1 to 2 while the Account pane is
    // open, so the reload does not depend on a pane that shows overrides.
    store->select(store->workspaces().first());
    store->select(store->workspaces().last());
    ASSERT_TRUE(test::waitUntil([&] { return overrides() == 2; }));

    manager().signOut();
    // Counted after signing out. Resetting the store changes the workspace once more, and the 50
    // ms give a request that should not be sent time to arrive.
    const int afterSignOut = overrides();
    store->reset();
    test::processEventsFor(std::chrono::milliseconds(50));
    EXPECT_EQ(overrides(), afterSignOut);
}

TEST_F(QuendelSettingsViewTest, TheFooterSavesTheWholeDraftFromAnyDraftPane)
{
    showLoaded();
    // One footer serves every pane and is only shown or hidden, so this pointer stays good across
    // the pane changes below.
    SettingsSaveFooter *footer = view->saveFooter();
    const struct {
        SettingsTab tab;
        bool footer;
    } panes[] = {{SettingsTab::Account, true},      {SettingsTab::Preferences, true}, {SettingsTab::Workspace, false},
                 {SettingsTab::Region, true},       {SettingsTab::Connections, false}, {SettingsTab::Calendar, false},
                 {SettingsTab::Billing, false}};
    // Inside the loop `pane` is the table entry and hides the fixture's pane() helper.
    for (const auto &pane : panes) {
        choose(pane.tab);
        EXPECT_EQ(footer->isVisible(), pane.footer) << settingstab::rawValue(pane.tab).toStdString();
    }

    choose(SettingsTab::Account);
    QLineEdit *email = pane<SettingsAccountPane>()->emailField();
    EXPECT_FALSE(footer->button()->isEnabled());
    QTest::keyClicks(email, QStringLiteral("  "));
    EXPECT_FALSE(footer->button()->isEnabled()) << "spaces alone change nothing";
    email->clear();
    QTest::keyClicks(email, QStringLiteral("new@example.invalid"));
    EXPECT_TRUE(footer->button()->isEnabled());
    EXPECT_EQ(footer->statusText(), QStringLiteral("Unsaved changes"));

    // Leaving the Account pane must not lose the edit, because the draft belongs to the model.
    // Return is then pressed on the Region pane, and the request still carries the address typed
    // on the other one.
    choose(SettingsTab::Preferences);
    choose(SettingsTab::Region);
    EXPECT_TRUE(footer->button()->isEnabled());
    view->window()->activateWindow();
    QTest::keyClick(view.get(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("POST", "/v1/settings").size() == 1; }));
    EXPECT_EQ(server.requests("POST", "/v1/settings").last().jsonBody()["email"], "new@example.invalid");
    ASSERT_TRUE(test::waitUntil([&] { return footer->statusText() == QStringLiteral("Settings saved"); }));
    // After a save the draft equals the stored settings again, so there is nothing left to send.
    EXPECT_FALSE(footer->button()->isEnabled());

    choose(SettingsTab::Account);
    EXPECT_EQ(pane<SettingsAccountPane>()->emailField()->text(), QStringLiteral("new@example.invalid"));
    pane<SettingsAccountPane>()->emailField()->clear();
    QTest::keyClick(pane<SettingsAccountPane>()->emailField(), Qt::Key_Backspace);
    // clear() does not emit textEdited, and Backspace in an empty field changes nothing, so
    // neither counts as typing. The draft is therefore emptied directly as well. The request must
    // then carry the address as "" and not leave it out.
    SettingsDraft draft = view->model().draft();
    draft.email.clear();
    view->model().setDraft(draft);
    EXPECT_TRUE(footer->button()->isEnabled());
    QTest::mouseClick(footer->button(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("POST", "/v1/settings").size() == 2; }));
    EXPECT_EQ(server.requests("POST", "/v1/settings").last().jsonBody()["email"], "");
}

TEST_F(QuendelSettingsViewTest, RegionChoicesFollowTheServiceAndOnlyAChosenRegionIsSent)
{
    showLoaded(QStringLiteral("region"));
    auto *region = pane<SettingsRegionPane>();
    ASSERT_NE(region, nullptr);
    const QList<QRadioButton *> choices = region->choices();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[0]->text(), QStringLiteral("United States"));
    EXPECT_EQ(choices[1]->text(), QStringLiteral("Europe"));
    EXPECT_EQ(choices[2]->text(), QStringLiteral("Asia Pacific"));
    // The demo settings were created with the region "us", which is the first choice.
    EXPECT_TRUE(choices[0]->isChecked());
    clickMark(choices[2]);
    EXPECT_EQ(view->model().draft().dataRegion, QStringLiteral("ap"));
    QTest::mouseClick(view->saveFooter()->button(), Qt::LeftButton);
    // Looks at the server's own state, so the chosen region was not just sent but also stored.
    ASSERT_TRUE(test::waitUntil([&] { return demo->state()["preferences"]["data_region"] == "ap"; }));
}

TEST_F(QuendelSettingsViewTest, UnlinkAsksFirstAndShowsItsProgressOnItsOwnRow)
{
    showLoaded(QStringLiteral("connections"));
    auto *connections = pane<SettingsConnectionsPane>();
    ASSERT_NE(connections, nullptr);
    // These buttons are used again after the unlink, so the pane has to update its rows in place
    // and not rebuild them.
    QPushButton *google = connections->unlinkButton(SettingsOAuthProvider::Google);
    QPushButton *apple = connections->unlinkButton(SettingsOAuthProvider::Apple);
    EXPECT_TRUE(google->isVisible());
    EXPECT_FALSE(connections->unlinkButton(SettingsOAuthProvider::Telegram)->isVisible());

    QTest::mouseClick(google, Qt::LeftButton);
    // The dialog is open as soon as the click returns, so it must not run an event loop of its
    // own; that would keep the click from returning while it was up.
    QMessageBox *dialog = view->unlinkConfirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Unlink Google?"));
    EXPECT_EQ(dialog->informativeText(),
              QStringLiteral("This removes Google from your Quendel account. The server will prevent this if it is your last "
                             "sign-in method."));
    EXPECT_EQ(view->pendingUnlinkProvider(), SettingsOAuthProvider::Google);
    // Escape counts as a refusal: the pending provider is forgotten and nothing is sent.
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !view->unlinkConfirmation(); }));
    EXPECT_EQ(view->pendingUnlinkProvider(), std::nullopt);
    EXPECT_TRUE(server.requests("POST", "/v1/settings/oauth/unlink").isEmpty());

    auto gate = std::make_shared<standin::Gate>();
    // With the reply held, only Google's row may show progress. Apple's button stays usable, which
    // a single busy flag for the whole pane would break.
    server.once("POST", "/v1/settings/oauth/unlink",
                [gate, this](const standin::RecordedRequest &r) { return demo->unlinkReply(r).heldBy(gate); });
    QTest::mouseClick(google, Qt::LeftButton);
    auto *confirm = view->unlinkConfirmation()->findChild<QPushButton *>(QStringLiteral("settingsUnlinkConfirmButton"));
    EXPECT_EQ(confirm->text(), QStringLiteral("Unlink Google"));
    QTest::mouseClick(confirm, Qt::LeftButton);
    ASSERT_TRUE(gate->waitUntilHeld(1));
    EXPECT_FALSE(google->isEnabled());
    EXPECT_TRUE(connections->isUnlinkSpinnerShown(SettingsOAuthProvider::Google));
    EXPECT_TRUE(apple->isEnabled());
    EXPECT_FALSE(connections->isUnlinkSpinnerShown(SettingsOAuthProvider::Apple));
    gate->release();
    ASSERT_TRUE(test::waitUntil([&] { return !view->model().unlinkingProvider(); }));
    EXPECT_EQ(server.requests("POST", "/v1/settings/oauth/unlink").size(), 1);
    // On success the row swaps its Unlink button for Link, and the header's badge reports the
    // result.
    EXPECT_FALSE(google->isVisible());
    EXPECT_TRUE(connections->linkButton(SettingsOAuthProvider::Google)->isVisible());
    EXPECT_EQ(view->detailHeader()->banner()->badge()->text(), QStringLiteral("Google unlinked."));
}

TEST_F(QuendelSettingsViewTest, LinkAndOpenWebSettingsHandTheWebSettingsPageToTheOpener)
{
    showLoaded(QStringLiteral("connections"));
    auto *connections = pane<SettingsConnectionsPane>();
    // Both buttons open the same page taken from the options, even Telegram's Link, and the
    // unchanged count shows that the service is not involved.
    const int before = int(server.requestCount());
    QTest::mouseClick(connections->linkButton(SettingsOAuthProvider::Telegram), Qt::LeftButton);
    QTest::mouseClick(connections->openWebSettingsButton(), Qt::LeftButton);
    const QUrl page(QStringLiteral("https://app.example.invalid/settings"));
    EXPECT_EQ(opened, (QList<QUrl>{page, page}));
    EXPECT_EQ(server.requestCount(), before);
    EXPECT_FALSE(view->saveFooter()->isVisible());
}

TEST_F(QuendelSettingsViewTest, PreferencesEditTheDraftAndTheHUDSwitchAtOnce)
{
    showLoaded(QStringLiteral("preferences"));
    auto *preferences = pane<SettingsPreferencesPane>();
    ASSERT_NE(preferences, nullptr);
    QPushButton *save = view->saveFooter()->button();

    // This switch is written to the preferences at once and is not part of the draft, so Save
    // stays disabled.
    clickMark(preferences->hideHUDToggle());
    EXPECT_TRUE(Preferences::shared().value(SettingsPreferencesPane::hideHUDWhenScreenSharingKey).toBool());
    EXPECT_TRUE(QSettings().value(SettingsPreferencesPane::hideHUDWhenScreenSharingKey).toBool());
    EXPECT_FALSE(save->isEnabled());

    clickMark(preferences->autoSummaryToggle());
    EXPECT_TRUE(save->isEnabled());
    // Switching back restores the saved value, and Save is disabled again: the draft is compared
    // with the stored settings, not merely marked as touched.
    clickMark(preferences->autoSummaryToggle());
    EXPECT_FALSE(save->isEnabled());

    QComboBox *translation = preferences->translationPicker();
    EXPECT_EQ(translation->currentText(), QStringLiteral("German"));
    EXPECT_EQ(translation->itemText(0), QStringLiteral("None"));
    translation->setCurrentIndex(0);
    // activated() is emitted by hand because Qt sends it for a user's choice only, not for
    // setCurrentIndex().
    Q_EMIT translation->activated(0);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests("POST", "/v1/settings").size() == 1; }));
    const json body = server.requests("POST", "/v1/settings").last().jsonBody();
    // "None" has to be sent as an explicit null. The check for the key comes first because a
    // missing key would be a different request, and reading one from a const json object is not
    // allowed.
    EXPECT_TRUE(body.contains("translation_language") && body["translation_language"].is_null());
    Preferences::shared().setValue(SettingsPreferencesPane::hideHUDWhenScreenSharingKey, false);
}

TEST_F(QuendelSettingsViewTest, ATranslationLanguageNoLongerListedShowsAsItsCode)
{
    // Replaces the normal route, so every load gets a copy of the demo state with this code in it.
    // The picker has no name for it and must show the code itself, not an empty field or another
    // language.
    server.on("GET", "/v1/settings", [this](const auto &) {
        json body = demo->state();
        body["preferences"]["translation_language"] = "tlh";
        return Reply::json(200, body);
    });
    showLoaded(QStringLiteral("preferences"));
    EXPECT_EQ(pane<SettingsPreferencesPane>()->translationPicker()->currentText(), QStringLiteral("tlh"));
}

} // namespace
} // namespace quendel
