// The settings window reached the user's way from the running application against the stand-in's
// demo: Settings… (Ctrl+,), the account menu and the recording panel, every pane, and a save.

#include "shelljourney.h"

#include "app/mainwindow.h"
#include "app/quendelapp.h"
#include "core/preferences.h"
#include "recording/flow/recordingviewmodel.h"
#include "recording/hud/recordinghudpanel.h"
#include "recording/hud/recordinghudview.h"
#include "recording/hud/recordinghudwindowcontroller.h"
#include "screenshotfolder.h"
#include "account/accountpopover.h"
#include "billing/billingformat.h"
#include "billing/plansbillingmodel.h"
#include "collections/collectionsortingsettingsview.h"
#include "settings/billingusagebar.h"
#include "settings/plansbillingview.h"
#include "settings/quendelsettingsview.h"
#include "settings/settingsaccountpane.h"
#include "settings/settingsconnectionspane.h"
#include "settings/settingspreferencespane.h"
#include "settings/settingsregionpane.h"
#include "settings/settingssavefooter.h"
#include "settings/settingssidebar.h"
#include "settings/settingsdetailheader.h"
#include "settings/settingsstatusbadge.h"
#include "settings/settingsstatusbanner.h"
#include "settings/settingsviewmodel.h"
#include "settings/settingswindow.h"
#include "settings/settingswindowcontroller.h"
#include "settings/settingswindowframe.h"
#include "standin/demobilling.h"
#include "standin/demosettings.h"
#include "testsupport.h"
#include "windowclick.h"
#include "window/accountmenupresenter.h"
#include "window/accountview.h"
#include "ui/design/theme.h"
#include "ui/navigation/workspaceaccountbutton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;

namespace quendel::test {
namespace {

// Scrolls every pane holding `widget` to it, as a user does before clicking.
void scrollTo(QWidget *widget)
{
    // The climb goes on past the first scroll area it finds, so a widget inside nested areas is
    // brought into view in every one of them. A widget with no scroll area above it only costs the
    // short wait below.
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(parent))
            scroll->ensureWidgetVisible(widget);
    // The new scroll position and any layout it causes are worked off here, because the callers
    // compute click positions right afterwards.
    processEventsFor(30ms);
}

// The null check lets callers pass the result of a lookup directly. A failed ASSERT returns from
// this helper only, so a caller that must stop has to check HasFatalFailure itself.
void clickButton(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    scrollTo(button);
    clickInWindow(button);
}

// A check box or radio button answers clicks on its mark and its text only.
QPoint markOf(QWidget *button)
{
    // Eight pixels in from the left edge, halfway down: for a button 24 high that is (8, 12). The
    // middle of a button stretched across a wide pane could lie beyond its text, where a click
    // does nothing.
    return QPoint(8, button->height() / 2);
}

// Works like clickButton but aims at the mark, so use it for check boxes and radio buttons
// whatever width the layout gives them.
void clickMark(QWidget *button)
{
    ASSERT_NE(button, nullptr);
    scrollTo(button);
    clickInWindow(button, Qt::LeftButton, {}, markOf(button));
}

// Clicks every enabled control inside `root` where it shows in its window, one after the other, and
// checks that each answers: a button reports the click, a field takes the focus, a picker opens its
// list. What a click opens (a confirmation, a list) is put away before the next one; `settle` waits
// for the work a click started.
void clickEveryControl(QWidget *root, const std::function<void()> &settle)
{
    // The list is taken before the first click, so controls that a click adds later are not
    // visited. QPointer turns null when a widget is deleted, which lets the loop outlive a pane
    // that rebuilds itself.
    QList<QPointer<QWidget>> controls;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // Visibility is asked relative to `root`, so a control merely scrolled out of sight still
        // counts. Children of a line edit, such as the clear button Qt puts inside one, are left
        // out because they belong to the field.
        if ((qobject_cast<QAbstractButton *>(widget) || qobject_cast<QLineEdit *>(widget) || qobject_cast<QComboBox *>(widget))
            && widget->isVisibleTo(root) && widget->isEnabled() && !qobject_cast<QLineEdit *>(widget->parentWidget()))
            controls.append(widget);
    }
    // An empty list has to fail here, otherwise a pane that showed no controls would pass without
    // a single click.
    ASSERT_FALSE(controls.isEmpty()) << "nothing to click in " << root->metaObject()->className();
    for (const QPointer<QWidget> &control : controls) {
        // A click before may have rebuilt the pane or turned this one off.
        if (!control || !control->isVisible() || !control->isEnabled())
            continue;
        // All failures in this loop come from the same few lines, so the trace names the control
        // by class, object name and accessible name.
        SCOPED_TRACE(std::string(control->metaObject()->className()) + " '" + control->objectName().toStdString() + "' "
                     + control->accessibleName().toStdString());
        // The pane settles after the last click before the next, as between two clicks of a user.
        processEventsFor(100ms);
        // Checked a second time because the events just processed can delete, hide or disable the
        // control that passed the first check.
        if (!control || !control->isVisible() || !control->isEnabled())
            continue;
        scrollTo(control);
        if (auto *button = qobject_cast<QAbstractButton *>(control.data())) {
            // The spy is an object of its own, so the count can be read even if the click makes
            // the pane delete the button. Exactly one is expected: 0 means the click landed
            // elsewhere, 2 that it was handled twice.
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            const bool mark = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
            clickInWindow(button, Qt::LeftButton, {}, mark ? markOf(button) : QPoint(-1, -1));
            EXPECT_EQ(clicked.size(), 1) << "the button did not answer";
        } else if (auto *field = qobject_cast<QLineEdit *>(control.data())) {
            clickInWindow(field);
            EXPECT_TRUE(field->hasFocus()) << "the field did not take the focus";
        } else if (auto *picker = qobject_cast<QComboBox *>(control.data())) {
            // Hiding the list again chooses nothing, so the picker keeps its value and the open
            // list does not swallow the next click.
            clickInWindow(picker);
            EXPECT_TRUE(waitUntil([&] { return picker->view()->isVisible(); })) << "the picker did not open";
            picker->hidePopup();
        }
        // Put away what the click opened: a confirmation, a menu.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(window); box && box->isVisible())
                box->reject();
        // An open popup receives the next mouse press wherever it lands, so leaving one up would
        // make the following control look dead.
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        // Comes after the dismissals, so that work started by the click or by closing its window
        // is over before the next control is judged.
        settle();
    }
}

class SettingsJourney : public ShellJourney {
protected:
    // These preferences are shared by the whole process and would outlast the test, so they are
    // put back before the base class takes its own part down.
    void TearDown() override
    {
        // Some tests read the Account pane straight after opening the window, without visiting it
        // first. A pane chosen in an earlier test must therefore not carry over.
        Preferences::shared().setValue(QuendelSettingsView::selectedPaneKey, QString());
        // The recording panel test expects the screen sharing monitor to be stopped at its start,
        // which a switch left on would upset.
        Preferences::shared().setValue(SettingsPreferencesPane::hideHUDWhenScreenSharingKey, false);
        ShellJourney::TearDown();
    }

    /// Clicks Billing and waits for its plans and usage; null when they did not load.
    PlansBillingView *loadedBilling(QuendelSettingsView *view)
    {
        // ASSERT works only in functions that return void, so failure is reported as null here and
        // the caller asserts on it. The cast also covers a visit that failed and left another pane
        // showing.
        visit(view, SettingsTab::Billing);
        auto *billing = qobject_cast<PlansBillingView *>(view->currentPane());
        if (!billing || !waitUntil([&] { return billing->model().hasSnapshot(); }))
            return nullptr;
        // Having the snapshot in the model is not the same as having it laid out, so the view gets
        // a moment before anyone looks up its buttons.
        processEventsFor(50ms);
        return billing;
    }

    /// Clicks the pane's row in the sidebar.
    void visit(QuendelSettingsView *view, SettingsTab tab)
    {
        // The row is found by its displayed title, so the order of the sidebar may change without
        // touching the tests. A title that matches no row ends in the failure at the bottom.
        QListWidget *list = view->sidebar()->list();
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->text() != settingstab::title(tab))
                continue;
            // The item's rectangle is given in the viewport's coordinates, and the viewport is
            // also the widget that receives the mouse in a Qt item view. The click therefore goes
            // there and not to the list itself.
            const QRect area = list->visualItemRect(list->item(row));
            clickInWindow(list->viewport(), Qt::LeftButton, {}, area.center());
            // Both conditions matter: callers use the current pane as soon as this returns, so a
            // selected tab without its pane is not enough.
            ASSERT_TRUE(waitUntil([&] { return view->selectedTab() == tab && view->currentPane(); }));
            // The sorting block grows once loaded; clicks wait until the preferences stand still.
            if (tab == SettingsTab::Preferences) {
                ASSERT_TRUE(waitUntil([&] {
                    auto *sorting = view->currentPane()->findChild<CollectionSortingSettingsView *>();
                    return sorting && sorting->response().has_value();
                }));
                // The answer can be in before the layout has given the block its new height, so
                // one more round of events runs before click positions are computed.
                processEventsFor(30ms);
            }
            return;
        }
        FAIL() << "no row " << settingstab::rawValue(tab).toStdString();
    }

    // findChild looks below the current pane and never returns that pane itself, so this suits
    // panes that sit inside a wrapper. Billing is the current pane itself, which is why the tests
    // cast for it instead. The result is null when the pane asked for is not the one showing.
    template <typename Pane>
    Pane *pane(QuendelSettingsView *view) const
    {
        return view->currentPane()->findChild<Pane *>();
    }

    // Read from the service's side, so a match proves that a save arrived and not just that the
    // window believes so. It returns a copy: a wait has to call it again on each try. Indexing
    // that copy with a missing key yields null, which compares unequal instead of throwing.
    nlohmann::json storedSettings() const { return demo().settings->state(); }

    /// The header's message on the pane shown, empty when there is none.
    static QString headerMessage(QuendelSettingsView *view)
    {
        // A hidden badge counts as no message even if it still carries an old text, so visibility
        // is checked before the text is read.
        SettingsStatusBadge *badge = view->detailHeader() ? view->detailHeader()->banner()->badge() : nullptr;
        return badge && badge->isVisible() ? badge->text() : QString();
    }

    /// The question the window asks before it closes with unsaved edits, once it shows.
    static QMessageBox *unsavedQuestion(QuendelSettingsView *view)
    {
        // The lambda stores the pointer while it polls, so what is returned is what the last look
        // found. Callers check it for null before they answer.
        QMessageBox *question = nullptr;
        waitUntil([&] { return (question = view->unsavedChangesQuestion()) && question->isVisible(); });
        return question;
    }

    /// Presses the question's button named `name` where it shows.
    static void answer(QMessageBox *question, const QString &name)
    {
        // Looked up by object name, so the wording on the buttons can change freely. A missing
        // button is reported with the name that was asked for.
        auto *button = question->findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        clickInWindow(button);
    }
};

// The recording panel goes up first, so the settings window has to find its place with the panel
// already on the screen. Position is checked by geometry, and the close button by a real click at
// the end.
TEST_F(SettingsJourney, TheSettingsWindowFitsTheScreenBesideTheRecordingPanel)
{
    RecordingHUDWindowController &hud = app().recordingHUD();
    app().recordingModel().presentMeetingReady();
    ASSERT_TRUE(waitUntil([&] { return hud.isPanelVisible(); }));
    // A failed ASSERT leaves the test at once, so the panel is closed by a scope guard and does
    // not depend on reaching the last line.
    const auto closeHUD = qScopeGuard([&] { app().recordingModel().closeHUD(); });
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    SettingsWindow *window = SettingsWindowController::shared().window();
    // The window system may still move or size the window after it is shown; the rectangles below
    // are measured once that has had time to happen.
    processEventsFor(100ms);
    const QRect available = window->screen()->availableGeometry();
    const auto onScreen = [](QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
    QWidget *close = window->findChild<QWidget *>(QStringLiteral("settings-window-close"));
    ASSERT_NE(close, nullptr);
    // The header is taken as the full width of the window and `headerHeight` from its top, in
    // global coordinates like the other rectangles here.
    const QRect header(window->mapToGlobal(QPoint(0, 0)), QSize(window->width(), SettingsWindowFrame::headerHeight));
    SCOPED_TRACE(QStringLiteral("screen %1×%2 at %3×, window at %4,%5 %6×%7")
                     .arg(available.width()).arg(available.height()).arg(window->devicePixelRatioF())
                     .arg(window->x()).arg(window->y()).arg(window->width()).arg(window->height()).toStdString());
    // QRect::contains is true only if the whole rectangle lies inside, so a window sticking out by
    // a single pixel fails.
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    EXPECT_TRUE(available.contains(header));
    EXPECT_TRUE(available.contains(onScreen(close)));
    // Only the header has to stay free. The panel may overlap the lower part of the window without
    // failing this check.
    EXPECT_FALSE(hud.panel()->frameGeometry().intersects(header)) << "the recording panel covers the header";
    // Rectangles say nothing about stacking: a widget lying on top would pass all the checks
    // above, so the point is also tested for what a click would hit.
    EXPECT_EQ(widgetHitAt(close), close) << "something covers the close button";

    // The offscreen platform has no real screen to photograph. The geometry checks above and the
    // closing click below run on every platform.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen")) {
        Theme::shared().applyToApplication();
        AppearanceProvider &appearance = Theme::shared().appearance();
        // The appearance is shared by the process, so without this the dark scheme set last would
        // stay on for the tests that follow.
        const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
        // The size becomes part of the file name, so runs on different screens keep separate
        // pictures: 1280 by 720 in light gives settings-window-fit-1280x720-light.png.
        const QString size = QStringLiteral("%1x%2").arg(available.width()).arg(available.height());
        for (const auto &[scheme, name] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
            appearance.setColorScheme(scheme);
            processEventsFor(200ms);
            // Window id 0 grabs the screen itself and not one window, so the recording panel and
            // anything else beside the settings window is in the picture.
            const QPixmap shot = window->screen()->grabWindow(0, available.x(), available.y(), available.width(), available.height());
            EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/settings-window-fit-") + size + QLatin1Char('-')
                                  + QLatin1String(name) + QStringLiteral(".png")));
        }
    }
    // Nothing was edited, so the window must go straight away. A question about unsaved changes
    // would keep it visible and fail the wait.
    clickInWindow(close);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

TEST_F(SettingsJourney, EveryControlOfEveryPaneAnswersAClickWhereItShows)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    // The pane is fetched from the view on every call, because the same lambda serves all the
    // tabs. The waits matter since clickEveryControl passes over disabled controls: one that is
    // off only while work runs would otherwise be skipped silently.
    const auto settle = [&] {
        processEventsFor(30ms);
        if (auto *billing = qobject_cast<PlansBillingView *>(view->currentPane()))
            waitUntil([&] { return !billing->model().isBusy(); });
        if (auto *sorting = view->currentPane()->findChild<CollectionSortingSettingsView *>())
            waitUntil([&] { return !sorting->isSaving(); });
    };
    for (SettingsTab tab : {SettingsTab::Account, SettingsTab::Preferences, SettingsTab::Region, SettingsTab::Connections,
                            SettingsTab::Billing}) {
        SCOPED_TRACE(settingstab::rawValue(tab).toStdString());
        visit(view, tab);
        if (auto *billing = qobject_cast<PlansBillingView *>(view->currentPane())) {
            // Without its snapshot the pane could not yet offer the controls for its plans, and
            // the list of things to click is made only once.
            ASSERT_TRUE(waitUntil([&] { return billing->model().hasSnapshot(); }));
        }
        settle();
        clickEveryControl(view->currentPane(), settle);
        // A fatal failure inside `visit` or clickEveryControl returns only from that helper.
        // Without this check the loop would go on to the next tab in an unknown state.
        if (HasFatalFailure())
            return;
        // The edits the clicks made are saved from the footer under the pane.
        if (view->saveFooter()->isVisible() && view->saveFooter()->button()->isEnabled()) {
            // Saving before the next tab keeps one pane's edits from reaching into the next. The
            // wait covers both the draft and the request, so the next pane starts with nothing
            // pending.
            clickButton(view->saveFooter()->button());
            ASSERT_TRUE(waitUntil([&] { return !view->model().hasChanges() && !view->model().isSavingSettings(); }));
        }
    }
}

// Pairs three ways of closing with three answers: Escape with Cancel, Ctrl+W with Discard, and the
// close button with Save. Each round relies on the state the one before it left.
TEST_F(SettingsJourney, ClosingWithUnsavedEditsAsksToSaveOrDiscardThem)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    SettingsWindow *window = SettingsWindowController::shared().window();
    // Kept from before the first edit, to prove after Discard that reopening does not bring the
    // dropped text back.
    const QString original = pane<SettingsAccountPane>(view)->firstNameField()->text();
    // The lambda captures `view` by reference and looks the field up on each call, so it still
    // works after `view` is assigned again further down. Selecting everything first makes the
    // typed name replace the old one.
    const auto edit = [&](const QString &name) {
        QLineEdit *firstName = pane<SettingsAccountPane>(view)->firstNameField();
        clickInWindow(firstName);
        firstName->selectAll();
        QTest::keyClicks(firstName, name);
    };
    edit(QStringLiteral("Grace"));

    // Escape asks; Cancel keeps the window and the edit.
    QTest::keyClick(pane<SettingsAccountPane>(view)->firstNameField(), Qt::Key_Escape);
    QMessageBox *question = unsavedQuestion(view);
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(window->isVisible());
    answer(question, QStringLiteral("settingsUnsavedCancelButton"));
    // Waits until the first question is really gone, otherwise the next call to unsavedQuestion
    // could pick up the box that was just answered.
    ASSERT_TRUE(waitUntil([&] { return !view->unsavedChangesQuestion(); }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(pane<SettingsAccountPane>(view)->firstNameField()->text(), QStringLiteral("Grace"));

    // Ctrl+W asks; Discard closes and sends nothing.
    window->activateWindow();
    // Window shortcuts work only in the active window, and the question had taken activation away.
    // Sending Ctrl+W too early would do nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_W));
    question = unsavedQuestion(view);
    ASSERT_NE(question, nullptr);
    answer(question, QStringLiteral("settingsUnsavedDiscardButton"));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    // The request log covers the test from its start, so this also shows that Cancel sent nothing.
    EXPECT_TRUE(server().requests("POST", "/v1/settings").isEmpty());

    // Opened again it shows what the service holds; the close button asks, and Save sends the edit.
    choose(QStringLiteral("File"), QStringLiteral("Settings…"));
    // The view is fetched afresh after reopening, and the fields have to be looked up through it
    // again.
    view = loadedSettings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pane<SettingsAccountPane>(view)->firstNameField()->text(), original);
    edit(QStringLiteral("Grace"));
    // `window` is still the pointer from the start of the test: closing hides the settings window
    // but does not destroy it, and this step depends on that.
    clickInWindow(window->findChild<QWidget *>(QStringLiteral("settings-window-close")));
    question = unsavedQuestion(view);
    ASSERT_NE(question, nullptr);
    answer(question, QStringLiteral("settingsUnsavedSaveButton"));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    // Read once, without waiting. The save must therefore have reached the service before the
    // window went away.
    EXPECT_EQ(storedSettings()["profile"]["first_name"], "Grace");
}

TEST_F(SettingsJourney, AFailedSaveShowsOnThePanesThatEditTheDraftOnly)
{
    // Only the next save is answered with the 503. The second one, at the end of the test, reaches
    // the service's normal handling.
    server().once("POST", "/v1/settings", standin::Reply::json(503, {{"message", "Settings store unavailable"}}));
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    visit(view, SettingsTab::Account);
    QLineEdit *firstName = pane<SettingsAccountPane>(view)->firstNameField();
    clickInWindow(firstName);
    QTest::keyClicks(firstName, QStringLiteral("x"));
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return headerMessage(view) == QStringLiteral("Settings store unavailable"); }));
    // The panes that must stay silent come first and those that must show the message after them.
    // That way the message has to survive being hidden, not merely linger from the pane before.
    for (const auto &[tab, shown] : {std::pair{SettingsTab::Billing, false}, std::pair{SettingsTab::Connections, false},
                                     std::pair{SettingsTab::Region, true}, std::pair{SettingsTab::Preferences, true}}) {
        visit(view, tab);
        processEventsFor(50ms);
        // With `shown` false, as for Billing, the message must be empty; with `shown` true, as for
        // Region, it must not be.
        EXPECT_EQ(headerMessage(view).isEmpty(), !shown) << settingstab::rawValue(tab).toStdString();
    }
    // The edit waits to be saved again; a save that succeeds clears the message.
    clickButton(view->saveFooter()->button());
    // This save is pressed from Preferences although the edit was made on Account, which shows
    // that the draft belongs to the window as a whole and not to one pane.
    ASSERT_TRUE(waitUntil([&] { return !view->model().hasChanges(); }));
    // Preferences showed the message a moment ago, so an empty header here means it was cleared
    // and not just hidden on this pane.
    EXPECT_TRUE(headerMessage(view).isEmpty());
}

TEST_F(SettingsJourney, UnlinkLinkAndManageBillingAreDoneFromTheirButtons)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    visit(view, SettingsTab::Connections);
    auto *connections = pane<SettingsConnectionsPane>(view);
    clickButton(connections->unlinkButton(SettingsOAuthProvider::Google));
    QMessageBox *confirmation = nullptr;
    // The confirmation is created in answer to the click, so the pointer is picked up while
    // polling and used only once the box is visible.
    ASSERT_TRUE(waitUntil([&] { return (confirmation = view->unlinkConfirmation()) && confirmation->isVisible(); }));
    clickInWindow(confirmation->findChild<QPushButton *>(QStringLiteral("settingsUnlinkConfirmButton")));
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["connections"]["google"]["linked"] == false; }));
    const auto unlinks = server().requests("POST", "/v1/settings/oauth/unlink");
    // Exactly one request: confirming must not send the unlink twice.
    ASSERT_EQ(unlinks.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return headerMessage(view) == QStringLiteral("Google unlinked."); }));

    // Google now offers "Link", which hands over to the web settings page of the stand-in.
    connections = pane<SettingsConnectionsPane>(view);
    ASSERT_TRUE(waitUntil([&] {
        QPushButton *link = connections->linkButton(SettingsOAuthProvider::Google);
        return link && link->isVisible();
    }));
    // The count is compared with its value just before the click, so pages opened earlier do not
    // matter. If none had been, it goes from 0 to 1 here and from 1 to 2 for the billing portal,
    // which is why it is read again there.
    int opened = browser().opened;
    clickButton(connections->linkButton(SettingsOAuthProvider::Google));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(browser().addresses.last().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser().addresses.last().port(), server().port());
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/settings"));

    // "Manage billing" reaches the stand-in's billing portal.
    auto *billing = loadedBilling(view);
    ASSERT_NE(billing, nullptr);
    opened = browser().opened;
    clickButton(billing->findChild<QPushButton *>(QStringLiteral("billingManage")));
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(server().requests("POST", "/v1/billing/portal").size(), 1);
    EXPECT_EQ(browser().addresses.last().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser().addresses.last().port(), server().port());
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/payment/portal"));
}

TEST_F(SettingsJourney, CtrlCommaOpensEveryPaneAndASavedNameComesBackWithoutMovingTheRegion)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    // Taken before any edit, so it can be compared after a save that concerns only the name.
    const nlohmann::json regionBefore = storedSettings()["preferences"]["data_region"];

    for (SettingsTab tab : settingstab::allTabs()) {
        visit(view, tab);
        // `visit` asserts inside itself, so a pane that failed to open is noticed here and not by
        // a null pointer further on.
        if (HasFatalFailure())
            return;
    }

    visit(view, SettingsTab::Account);
    QLineEdit *firstName = pane<SettingsAccountPane>(view)->firstNameField();
    firstName->selectAll();
    // QTest sends the keys straight to the field, so no click is needed to give it focus first.
    QTest::keyClicks(firstName, QStringLiteral("Ada"));
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["profile"]["first_name"] == "Ada"; }));
    EXPECT_EQ(storedSettings()["preferences"]["data_region"], regionBefore);
    // The comparison above would also pass if the old region were simply sent back. Checking the
    // request proves that the key was left out altogether.
    EXPECT_FALSE(server().requests("POST", "/v1/settings").last().jsonBody().contains("data_region"));
    // The service stores the name before its answer is back in the window, so the footer's text
    // needs a wait of its own.
    ASSERT_TRUE(waitUntil([&] { return view->saveFooter()->statusText() == QStringLiteral("Settings saved"); }));
    // The account buttons name the user as saved, without waiting for a new start.
    const QList<WorkspaceAccountButton *> accountButtons = mainWindow()->findChildren<WorkspaceAccountButton *>();
    ASSERT_FALSE(accountButtons.isEmpty());
    // Only the first name was typed; "User" is the part of the name the account already had.
    for (WorkspaceAccountButton *button : accountButtons)
        EXPECT_EQ(button->accessibleName(), QStringLiteral("Ada User"));

    // Everything is saved by now, so closing asks nothing and the reopened window has to show the
    // stored name.
    SettingsWindowController::shared().window()->close();
    choose(QStringLiteral("File"), QStringLiteral("Settings…"));
    view = loadedSettings();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(pane<SettingsAccountPane>(view)->firstNameField()->text(), QStringLiteral("Ada"));
}

TEST_F(SettingsJourney, EveryDraftPaneSavesAndTheConnectionsHandOverTheWebSettings)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);

    visit(view, SettingsTab::Preferences);
    clickMark(pane<SettingsPreferencesPane>(view)->subscribeToggle());
    clickButton(view->saveFooter()->button());
    // One click turns the switch over, so the expected `true` goes with a demo that starts
    // unsubscribed. The save is awaited before the next pane, which keeps the two saves apart.
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["preferences"]["subscribe"] == true; }));

    visit(view, SettingsTab::Region);
    QRadioButton *europe = view->currentPane()->findChild<QRadioButton *>(QStringLiteral("settingsRegion_eu"));
    ASSERT_NE(europe, nullptr);
    clickMark(europe);
    clickButton(view->saveFooter()->button());
    ASSERT_TRUE(waitUntil([&] { return storedSettings()["preferences"]["data_region"] == "eu"; }));

    visit(view, SettingsTab::Connections);
    auto *connections = pane<SettingsConnectionsPane>(view);
    const int opened = browser().opened;
    clickButton(connections->openWebSettingsButton());
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(browser().addresses.last().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/settings"));
    EXPECT_EQ(browser().addresses.last().port(), server().port());
}

TEST_F(SettingsJourney, TheAutomationSwitchesAndTheTranslationLanguageAreSavedFromThePreferences)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    visit(view, SettingsTab::Preferences);
    auto *preferences = pane<SettingsPreferencesPane>(view);

    // French chosen in the translation picker's list, then both automation switches turned over.
    QComboBox *translation = preferences->translationPicker();
    scrollTo(translation);
    clickInWindow(translation);
    QAbstractItemView *list = translation->view();
    ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
    // findData gives the row of the entry whose data is "fr", whatever its label says or wherever
    // it is sorted. If there is none it returns -1, the index is invalid, and the next line stops
    // the test.
    const QModelIndex french = translation->model()->index(translation->findData(QStringLiteral("fr")), translation->modelColumn());
    ASSERT_TRUE(french.isValid());
    // The rectangle of a row outside the visible part of the list lies outside the viewport too,
    // so the list is scrolled before the click position is computed.
    list->scrollTo(french);
    clickInWindow(list->viewport(), Qt::LeftButton, {}, list->visualRect(french).center());
    // The list closes once a row is taken. Clicking a switch while it is still open would only
    // close the popup.
    ASSERT_TRUE(waitUntil([&] { return !list->isVisible(); }));
    // The two switches must start in opposite positions, so that one click each tests both
    // directions: off to on for translation, on to off for the summary.
    ASSERT_FALSE(preferences->autoTranslateToggle()->isChecked());
    ASSERT_TRUE(preferences->autoSummaryToggle()->isChecked());
    clickMark(preferences->autoTranslateToggle());
    clickMark(preferences->autoSummaryToggle());
    clickButton(view->saveFooter()->button());

    ASSERT_TRUE(waitUntil([&] { return !server().requests("POST", "/v1/settings").isEmpty(); }));
    const nlohmann::json sent = server().requests("POST", "/v1/settings").last().jsonBody();
    // The null default makes a missing key fail the comparison and print the whole body, instead
    // of throwing out of the test.
    EXPECT_EQ(sent.value("translation_language", nlohmann::json()), "fr") << sent.dump();
    EXPECT_EQ(sent.value("auto_translate", nlohmann::json()), true) << sent.dump();
    EXPECT_EQ(sent.value("auto_summary", nlohmann::json()), false) << sent.dump();
    // The request proved what was sent; this proves what was kept. All three values are read from
    // one copy of the state, so they belong together.
    EXPECT_TRUE(waitUntil([&] {
        const nlohmann::json kept = storedSettings()["preferences"];
        return kept["translation_language"] == "fr" && kept["auto_translate"] == true && kept["auto_summary"] == false;
    })) << storedSettings().dump();
    // Saved, the pane shows what the service kept and has nothing left to save.
    EXPECT_TRUE(waitUntil([&] { return !view->saveFooter()->button()->isEnabled(); }));
    EXPECT_EQ(translation->currentData().toString(), QStringLiteral("fr"));
}

TEST_F(SettingsJourney, TheRecordingPanelsSettingsOpenThePreferencesAndItsSwitchAppliesAtOnce)
{
    RecordingHUDWindowController &hud = app().recordingHUD();
    app().recordingModel().presentMeetingReady();
    ASSERT_TRUE(waitUntil([&] { return hud.isPanelVisible(); }));
    // The panel's options button, then "Recording Settings…" in its menu.
    ASSERT_NE(hud.view(), nullptr);
    // The way to the settings goes through the panel's own menu, so the button, the menu entry and
    // the choice of pane are all under test.
    clickInWindow(&hud.view()->optionsButton());
    QMenu *options = nullptr;
    // The menu is a popup window of its own and not a child found by name, so it is taken from the
    // application's active popup.
    ASSERT_TRUE(waitUntil([&] { return (options = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr; }));
    QAction *settingsItem = nullptr;
    for (QAction *action : options->actions())
        if (action->text() == QStringLiteral("Recording Settings…"))
            settingsItem = action;
    ASSERT_NE(settingsItem, nullptr);
    // A menu entry is not a widget. Its rectangle comes from the menu, in the menu's coordinates,
    // and the click goes to the menu itself.
    clickInWindow(options, Qt::LeftButton, {}, options->actionGeometry(settingsItem).center());
    QuendelSettingsView *view = loadedSettings();
    ASSERT_NE(view, nullptr);
    // Other tests find the Account pane first when they open the window, so landing on Preferences
    // is the menu entry's doing.
    EXPECT_EQ(view->selectedTab(), SettingsTab::Preferences);
    // Establishes the starting point, without which the wait after the click could pass on a
    // monitor that was running all along.
    EXPECT_FALSE(hud.screenSharingMonitor().isStarted());
    clickMark(pane<SettingsPreferencesPane>(view)->hideHUDToggle());
    EXPECT_TRUE(waitUntil([&] { return hud.screenSharingMonitor().isStarted(); })) << "no restart, no window change";
    // This switch is stored at once and is not part of the draft, so turning it must leave the
    // footer with nothing to save.
    EXPECT_FALSE(view->saveFooter()->button()->isEnabled());
    clickMark(pane<SettingsPreferencesPane>(view)->hideHUDToggle());
    EXPECT_TRUE(waitUntil([&] { return !hud.screenSharingMonitor().isStarted(); }));
    app().recordingModel().closeHUD();
}

TEST_F(SettingsJourney, TheAccountMenuOpensTheSettings)
{
    click(QStringLiteral("accountButton"));
    // The settings row belongs to the popover, which is a window of its own, so it can be clicked
    // only once that is visible.
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    click(QStringLiteral("accountSettingsRow"));
    EXPECT_NE(loadedSettings(), nullptr);
}

TEST_F(SettingsJourney, TheBillingPaneShowsThePlanUsageAndPlansAndHandsTheCheckoutToTheBrowser)
{
    // The account menu tells the plan and the usage; its Settings… leads on to the billing pane.
    click(QStringLiteral("accountButton"));
    ASSERT_TRUE(waitUntil([&] { return visibleWindow(QStringLiteral("account-popover")) != nullptr; }));
    // The plan by its name, as the Billing pane shows it.
    AccountPopover *menu = accountView()->accountMenu()->popover();
    EXPECT_EQ(menu->planValue()->text(), QStringLiteral("Pro"));
    // What is left of each allowance, in the period that runs now.
    EXPECT_EQ(menu->remainingValue()->text(), QStringLiteral("1,016 of 1,200"));
    EXPECT_EQ(menu->aiRemainingValue()->text(), QStringLiteral("488 of 500"));
    const QString periodEnd = menu->periodEndValue()->text();
    // The period ends on the first day of next month, UTC. From 31 January, addMonths gives the
    // last day of February, and setting the day to 1 gives 1 February's successor month start, 1
    // February. Reading the year from the shifted date carries December into January of the next
    // year.
    const QDate endsOn = QDateTime::currentDateTimeUtc().date().addMonths(1);
    // The expected text is made with the application's own formatter, so the check is about the
    // day and not about how a date is spelled.
    EXPECT_EQ(periodEnd, billingformat::abbreviatedDate(QDateTime(QDate(endsOn.year(), endsOn.month(), 1), QTime(0, 0), Qt::UTC)
                                                            .toSecsSinceEpoch()));
    click(QStringLiteral("accountSettingsRow"));
    QuendelSettingsView *view = loadedSettings();
    ASSERT_NE(view, nullptr);
    auto *billing = loadedBilling(view);
    ASSERT_NE(billing, nullptr);
    // `contains` compares whole strings, so each text must match one entry exactly, down to the
    // blank at the end of "12 / 500 ". The list is a snapshot and does not follow later changes of
    // the pane.
    const QStringList texts = billing->visibleTexts();
    for (const char *shown : {"Pro", "Usage this month", "Saved recordings", "Quarterly planning",
                              "Customer interview with the design team", "Compare plans", "Free", "Team",
                              "$15.00/month", "$20.00/month per seat"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    // The same allowances told as what is used: together with what the menu says is left, the whole.
    for (const char *shown : {"184 / 1200 min", "12 / 500 "})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(shown))) << shown;
    EXPECT_TRUE(texts.contains(QStringLiteral("Renews"))) << "a paid plan renews";
    EXPECT_TRUE(texts.contains(periodEnd)) << "on the day the menu names";
    EXPECT_TRUE(texts.contains(QStringLiteral("Resets ") + periodEnd));
    // The size is asserted before the bars are indexed. The minutes come first and the AI
    // allowance second.
    ASSERT_EQ(billing->usageBars().size(), 2);
    // The bars show use while the menu shows what is left: 1200 - 1016 = 184 and 500 - 488 = 12,
    // the same figures as in the texts above.
    EXPECT_EQ(billing->usageBars()[0]->value(), 1200 - 1016);
    EXPECT_EQ(billing->usageBars()[1]->value(), 500 - 488);

    const int opened = browser().opened;
    // The object name ends in the plan's identifier, the same "team" that the checkout request has
    // to carry.
    auto *change = billing->findChild<QPushButton *>(QStringLiteral("billingChoose_team"));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->text(), QStringLiteral("Change plan"));
    clickButton(change);
    ASSERT_TRUE(waitUntil([&] { return browser().opened == opened + 1; }));
    EXPECT_EQ(browser().addresses.last().host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(browser().addresses.last().port(), server().port());
    EXPECT_EQ(browser().addresses.last().path(), QStringLiteral("/payment/checkout"));
    const auto checkouts = server().requests("POST", "/v1/billing/checkout");
    ASSERT_EQ(checkouts.size(), 1);
    // The whole body is compared, so an extra field fails as well as a missing one. The order of
    // the keys does not matter.
    EXPECT_EQ(checkouts.last().jsonBody(), nlohmann::json({{"currency", "USD"}, {"interval", "month"}, {"plan", "team"}}));

    // A held-back recording goes back into processing.
    clickButton(billing->findChild<QPushButton *>(QStringLiteral("billingRetry_upl-0042")));
    // One held recording must remain at the service, so the retry took exactly the one that was
    // clicked off the list. Waiting for the model as well means the texts read next come after the
    // action.
    ASSERT_TRUE(waitUntil([&] { return demo().billing->snapshot()["blocked_recordings"].size() == 1 && !billing->model().isBusy(); }));
    EXPECT_TRUE(billing->visibleTexts().contains(QStringLiteral("Your saved recording is queued for transcription.")));
}

TEST_F(SettingsJourney, SettingsPanesScreenshot)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    // The look the application's main installs: its style, font and the palette that follows the scheme.
    Theme::shared().applyToApplication();
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    AppearanceProvider &appearance = Theme::shared().appearance();
    // Runs on every way out, including a failed ASSERT inside the loops, and hands the colour
    // scheme back to the desktop.
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
    const QString folder = screenshotFolder();
    SettingsWindow *window = SettingsWindowController::shared().window();
    for (const auto &[scheme, name] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
        appearance.setColorScheme(scheme);
        for (SettingsTab tab : settingstab::allTabs()) {
            visit(view, tab);
            if (auto *billing = qobject_cast<PlansBillingView *>(view->currentPane())) {
                // Without this wait the picture could show the pane before its plans and usage
                // have arrived.
                ASSERT_TRUE(waitUntil([&] { return billing->model().hasSnapshot(); }));
            }
            processEventsFor(200ms);
            // `grab` renders the widget itself and does not read the screen, so other windows
            // lying over it cannot spoil the picture. The name joins the pane and the scheme,
            // ending for example in "-light.png".
            EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-") + settingstab::rawValue(tab)
                                            + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png")));
        }
    }
}

TEST_F(SettingsJourney, BillingScrolledToItsEndKeepsTheLastPlanButtonClearOfTheRoundedCorner)
{
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    auto *billing = loadedBilling(view);
    ASSERT_NE(billing, nullptr);
    auto *scroll = billing->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // At the end of the scroll range the last button sits as low as it can, which is where the
    // rounded corner could cut into it.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    processEventsFor(50ms);
    QPushButton *last = billing->findChild<QPushButton *>(QStringLiteral("billingChoose_team"));
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->isVisible());
    SettingsWindow *window = SettingsWindowController::shared().window();
    // Mapped into the window's coordinates, the same ones in which the rounded outline is built
    // below.
    const QRect shown(last->mapTo(window, QPoint(0, 0)), last->size());
    QPainterPath panel;
    panel.addRoundedRect(QRectF(window->rect()), SettingsWindowFrame::cornerRadius, SettingsWindowFrame::cornerRadius);
    // QRect's right and bottom name the last pixel inside, so half a pixel is added to test pixel
    // centres. A button 10 by 10 at the origin has its last corner at (9, 9), tested at (9.5,
    // 9.5).
    for (const QPoint corner : {shown.topLeft(), shown.topRight(), shown.bottomLeft(), shown.bottomRight()})
        EXPECT_TRUE(panel.contains(QPointF(corner) + QPointF(0.5, 0.5)))
            << "the button's corner (" << corner.x() << ", " << corner.y() << ") lies outside the window's rounded edge";
    // Counts the free pixel rows under the button: with a window 600 high and the button's last
    // row at 583, 600 - 1 - 583 leaves 16.
    EXPECT_GE(window->height() - 1 - shown.bottom(), SettingsWindowFrame::cornerRadius / 2) << "room below the last button";
    // Being inside the outline is not enough; the button must also answer there, which the single
    // checkout request proves.
    clickButton(last);
    EXPECT_TRUE(waitUntil([&] { return server().requests("POST", "/v1/billing/checkout").size() == 1; }));
}

TEST_F(SettingsJourney, TheSettingsWindowOverTheDarkMainWindowScreenshot)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    Theme::shared().applyToApplication();
    AppearanceProvider &appearance = Theme::shared().appearance();
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    auto *billing = loadedBilling(view);
    ASSERT_NE(billing, nullptr);
    SettingsWindow *window = SettingsWindowController::shared().window();
    for (const auto &[scheme, suffix] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
        appearance.setColorScheme(scheme);
        processEventsFor(300ms);
        // The window over the main window as the screen shows them, without a compositor.
        const QRect area = window->frameGeometry().united(mainWindow()->frameGeometry());
        // The screen is read over the smallest rectangle holding both windows, so how they overlap
        // and stand out from each other is in the picture.
        const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/journey-settings-over-window-") + QLatin1String(suffix)
                              + QStringLiteral(".png")));
        // Billing scrolled to its end, where the last plan meets the rounded corner.
        auto *scroll = billing->findChild<QScrollArea *>();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        processEventsFor(100ms);
        const QRect own = window->frameGeometry();
        EXPECT_TRUE(window->screen()
                        ->grabWindow(0, own.x(), own.y(), own.width(), own.height())
                        .save(screenshotFolder() + QStringLiteral("/journey-settings-billing-end-") + QLatin1String(suffix)
                              + QStringLiteral(".png")));
        // Scrolled back to the top, so that the dark round starts from the same view as the light
        // one.
        scroll->verticalScrollBar()->setValue(0);
        if (scheme == ColorScheme::Dark) {
            // An edge the eye can find: the panel's outline stands apart from the main window beside it.
            const QImage image = shot.toImage();
            // Turns a screen position into one in the picture. With the picture's origin at (100,
            // 50) and a window 600 high at (300, 120), the point is (200, 370): the left edge at
            // half height, away from the rounded corners.
            const QPoint edge = window->frameGeometry().topLeft() - area.topLeft() + QPoint(0, window->height() / 2);
            const QColor outline = image.pixelColor(edge);
            // Three pixels further left the main window is expected, so the comparison runs from
            // the panel's outline to what lies beside it.
            const QColor beside = image.pixelColor(edge - QPoint(3, 0));
            // Grey values run from 0 to 255 and the sign is dropped, so the outline may be lighter
            // or darker. An outline of 60 beside 25 differs by 35 and passes; 50 beside 25 does
            // not.
            const int contrast = std::abs(qGray(outline.rgb()) - qGray(beside.rgb()));
            EXPECT_GE(contrast, 30) << "edge " << qGray(outline.rgb()) << " beside " << qGray(beside.rgb());
        }
    }
}

TEST_F(SettingsJourney, SettingsStatesScreenshot)
{
    if (QGuiApplication::platformName() == QStringLiteral("offscreen"))
        GTEST_SKIP() << "photographed under a real X server (journey_screens)";
    Theme::shared().applyToApplication();
    AppearanceProvider &appearance = Theme::shared().appearance();
    const auto followDesktopAgain = qScopeGuard([&] { appearance.setColorScheme(std::nullopt); });
    // Takes one window in both schemes from the screen, limited to its frame. The window has to be
    // visible and on top, because whatever covers it would be photographed instead.
    const auto photograph = [&](QWidget *window, const QString &name) {
        for (const auto &[scheme, suffix] : {std::pair{ColorScheme::Light, "light"}, std::pair{ColorScheme::Dark, "dark"}}) {
            appearance.setColorScheme(scheme);
            processEventsFor(200ms);
            const QRect area = window->frameGeometry();
            const QPixmap shot = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            EXPECT_TRUE(shot.save(screenshotFolder() + QStringLiteral("/") + name + QLatin1Char('-') + QLatin1String(suffix)
                                  + QStringLiteral(".png")));
        }
        // Set back after each pair of pictures, so the steps between them run in the desktop's
        // scheme and not in the dark one left by the loop.
        appearance.setColorScheme(std::nullopt);
    };

    // The account menu names the plan and writes its date as the Billing pane does.
    click(QStringLiteral("accountButton"));
    QWidget *popover = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (popover = visibleWindow(QStringLiteral("account-popover"))) != nullptr; }));
    photograph(popover, QStringLiteral("account-popover"));
    // Closed before the settings are opened, so the popover neither takes the next click nor shows
    // in a later picture.
    popover->close();

    // A failed save on the pane that saved; the question before closing with the edit unsaved.
    server().once("POST", "/v1/settings", standin::Reply::json(503, {{"message", "Settings store unavailable"}}));
    QuendelSettingsView *view = openSettings();
    ASSERT_NE(view, nullptr);
    SettingsWindow *window = SettingsWindowController::shared().window();
    visit(view, SettingsTab::Account);
    QLineEdit *firstName = pane<SettingsAccountPane>(view)->firstNameField();
    clickInWindow(firstName);
    QTest::keyClicks(firstName, QStringLiteral("x"));
    clickButton(view->saveFooter()->button());
    // Any message will do here, since its wording is checked in the test of the failed save; the
    // picture only needs it to be showing.
    ASSERT_TRUE(waitUntil([&] { return !headerMessage(view).isEmpty(); }));
    photograph(window, QStringLiteral("settings-save-failed"));
    window->activateWindow();
    // The edit whose save failed is still unsaved, so Ctrl+W brings up the question. The shortcut
    // needs the window to be active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, QKeySequence(Qt::CTRL | Qt::Key_W));
    QMessageBox *question = unsavedQuestion(view);
    ASSERT_NE(question, nullptr);
    photograph(question, QStringLiteral("settings-unsaved-question"));
    // Discarding closes the window for good, so the test does not end with a question still open.
    answer(question, QStringLiteral("settingsUnsavedDiscardButton"));
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }));
}

} // namespace
} // namespace quendel::test
