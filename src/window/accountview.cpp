/*
 * Hosts the signed-in window's content around one controller: navigation columns, a stack of
 * routed screens, account menu, toolbar and dialogs. These are missing until the first show event,
 * which creates the controller, starts its requests and then builds the widgets; later shows reuse
 * them. From then on the sidebar selection in the controller's state picks the routed screen, and
 * changes to the selected transcript or the navigation's presentation publish the menu values
 * again. What build() reads once, such as the account actions and the recording model, has to be
 * set before that first show.
 */
#include "window/accountview.h"

#include "account/accountviewmodel.h"
#include "account/workspaceswitcherview.h"
#include "api/accesstokenproviding.h"
#include "api/apierror.h"
#include "api/apiurl.h"
#include "calendar/calendarconnectionsheet.h"
#include "calendar/calendartoolbarbutton.h"
#include "core/clock.h"
#include "core/localizedtext.h"
#include "recording/flow/recordingviewmodel.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/transcriptcontextactions.h"
#include "transcripts/librarypanel/webappaddress.h"
#include "transcripts/readerpane/readerpane.h"
#include "transcripts/readerpane/transcripttoastpresenter.h"
#include "ui/navigation/workspacecommands.h"
#include "ui/navigation/workspaceiconrail.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/navigation/workspacesidebarcolumn.h"
#include "window/accountmenupresenter.h"
#include "window/accountviewcontroller.h"
#include "window/accountwindowtoolbar.h"
#include "window/askscreenslot.h"
#include "window/asksourceopener.h"
#include "window/calendarscreenslot.h"
#include "window/commandpalettepresenter.h"
#include "window/displayedtranscriptcontent.h"
#include "window/exportsheetpresenter.h"
#include "window/passagebookmarksmenu.h"
#include "window/sortingreviewgate.h"
#include "window/transcriptdialogs.h"
#include "window/transcriptfind.h"
#include "window/transcriptheaderview.h"
#include "window/transcriptreadercolumn.h"
#include "window/transcripttoastoverlay.h"
#include "window/transcriptviewswitcher.h"
#include "window/windowpalettecommands.h"

#include <QDialog>
#include <QEvent>
#include <QHideEvent>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quendel {

// Only keeps its collaborators. The controller waits for the first show, so the setters can run
// before it, and the accessors below return null until then.
AccountView::AccountView(AccessTokenProviding &tokens, APIClient &apiClient, WorkspaceStore &workspaceStore,
                         const ServiceHosts &hosts, QSettings &settings, std::function<void()> openSettings,
                         QWidget *parent)
    : QWidget(parent)
    , m_tokens(tokens)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
    , m_hosts(hosts)
    , m_settings(settings)
    , m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("AccountView"));
    setMinimumSize(minimumWindowSize);
}

AccountView::~AccountView()
{
    // The published menu values hold closures that capture this view, so they are withdrawn before
    // the members those closures use are deleted.
    if (m_commands)
        m_commands->withdraw(window());
    // The widgets and dialogs read the controller's models; they go first.
    delete m_accountMenu;
    // build() creates the toolbar without a parent, so it is deleted here explicitly. It goes
    // before the navigation, whose toggle action it was given.
    delete m_toolbar;
    delete m_dialogs;
    delete m_sortingReviewGate;
    delete m_navigation;
    // Goes after the navigation and the dialogs, because the sidebar columns and the dialogs were
    // built with a reference to the panel.
    m_libraryPanel.reset();
}

AccountWindowToolbar *AccountView::toolbar() const
{
    // The cast holds because build() assigns nothing but an AccountWindowToolbar to this member.
    // The result is null before the first show, and stays null when the view was built without a
    // recording model.
    return static_cast<AccountWindowToolbar *>(m_toolbar.data());
}

AskQuendelView *AccountView::askScreen() const
{
    // The slot outlives its screens, so ask for the screen each time rather than keeping the
    // pointer: route() replaces or discards it as the selection changes.
    return m_askSlot ? m_askSlot->screen() : nullptr;
}

QWidget *AccountView::calendarSlot() const
{
    return m_calendarSlot;
}

CalendarView *AccountView::calendarScreen() const
{
    return m_calendarSlot ? m_calendarSlot->screen() : nullptr;
}

QWidget *AccountView::routedContent() const
{
    // Null until the navigation has called the detail builder, which creates the stack.
    return m_routes ? m_routes->currentWidget() : nullptr;
}

// Runs for every show, restoring from minimised included. A missing controller marks the first
// one; activity, calendar refresh and start() are repeated each time, while build() runs once.
void AccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const bool firstShowing = !m_controller;
    if (firstShowing)
        m_controller = std::make_unique<AccountViewController>(m_tokens, m_apiClient, m_workspaceStore, m_hosts,
                                                               Clock::system());
    // The controller may have just been created, and activation changes before that were dropped
    // by changeEvent(), so the present state is handed over here.
    m_controller->setWindowActive(isActiveWindow());
    m_controller->startCalendarRefresh();
    // The start-up requests leave before the screens are built and painted, so their answers are
    // in by then.
    m_controller->start();
    if (firstShowing) {
        build();
        holdPaintingForFirstPage();
    } else {
        publishMenuValues();
    }
    // Undoes the hide in hideEvent(). On the first show the toolbar has only just been made by
    // build(), so this has to follow it.
    if (m_toolbar)
        m_toolbar->show();
}

void AccountView::holdPaintingForFirstPage()
{
    // What shows before (the splash) stays until the library's rows are in, or the wait grows
    // long: one paint of the window with its rows, not a paint of empty screens and another.
    setUpdatesEnabled(false);
    // Both the signal and the timer call this, in either order. Whichever comes second finds
    // updates already enabled and does nothing, and the guarded pointer covers a view that has
    // gone meanwhile.
    const auto release = [self = QPointer<AccountView>(this)] {
        if (self && !self->updatesEnabled())
            self->setUpdatesEnabled(true);
    };
    connect(m_controller.get(), &AccountViewController::firstPageLoaded, this, release, Qt::SingleShotConnection);
    // Ends the hold even if the signal does not come, for instance because it was emitted during
    // start(), before the connection above was made. Without it the window could stay unpainted.
    QTimer::singleShot(firstPageWait, this, release);
}

void AccountView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_toolbar)
        m_toolbar->hide();
    // A hide can arrive before the first show has created the controller; then there is no refresh
    // or toast to stop.
    if (!m_controller)
        return;
    m_controller->stopCalendarRefresh();
    // Closed (not minimised): a toast's pending dismissal goes with the window.
    if (!event->spontaneous())
        m_controller->toasts().cancelDismissal();
}

void AccountView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Before the first show there is no controller to tell; showEvent() passes the activity on
    // once there is one.
    if (event->type() == QEvent::ActivationChange && m_controller)
        m_controller->setWindowActive(isActiveWindow());
}

// Assembles the window once, and the order matters: the library panel comes before the navigation
// whose sidebar uses it, and the navigation before the account menu, toolbar and routing, which
// use the widgets its builders make.
void AccountView::build()
{
    AccountViewController &controller = *m_controller;
    m_libraryPanel = std::make_unique<LibraryPanel>(controller.transcriptsModel(), controller.shellState(), m_settings,
                                                    m_hosts.appHost);

    WorkspaceNavigationLayout::Builders builders;
    // The builders capture this view and look up the controller and panel when called, so the
    // layout can call them again later for a fresh column.
    builders.sidebar = [this](bool insideLibraryPanel) -> QWidget * {
        return new WorkspaceSidebarColumn(m_controller->shellState(), *m_libraryPanel, insideLibraryPanel,
                                          [this]() { return makeWorkspaceSwitcher(false); });
    };
    builders.rail = [this]() -> QWidget * { 
        return new WorkspaceIconRail(m_controller->shellState(), [this]() { return makeWorkspaceSwitcher(true); });
    };
    // Also sets m_routes, m_askSlot and m_calendarSlot. The toolbar block below uses the calendar
    // slot without a null check, so the detail has to be built by then.
    builders.detail = [this]() { return makeDetail(); };
    m_navigation = new WorkspaceNavigationLayout(controller.libraryPresentation(), controller.state().columnVisibility(),
                                                 builders, this);
    // The new value is stored in the state, which supplied the starting value above, and then
    // handed back to the layout. With the state as context object, the connection ends when the
    // state is destroyed.
    connect(m_navigation, &WorkspaceNavigationLayout::columnVisibilityChanged, &controller.state(),
            [this](ColumnVisibility visibility) {
                m_controller->state().setColumnVisibility(visibility);
                m_navigation->setColumnVisibility(visibility);
            });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_navigation);
    buildAccountMenu();

    const auto plainTranscript = [this]() { m_controller->viewSwitcher().selectTranscriptTab(); };
    m_paletteCommands = std::make_unique<WindowPaletteCommands>(controller, m_apiClient, m_recordingModel,
                                                                WindowPaletteCommands::Operations{m_openSettings});
    m_palettePresenter = std::make_unique<CommandPalettePresenter>(controller, *m_paletteCommands, window());
    // Without a recording model there is no toolbar and toolbarCreated is not emitted. The model
    // is read here once, so one set after the first show would not add a toolbar.
    if (m_recordingModel) {
        // The calendar connections the toolbar's calendar button opens.
        const auto openConnectionSheet = [this](QWidget *parent) { return openCalendarConnectionSheet(m_apiClient, parent); };
        auto *toolbar = new AccountWindowToolbar(controller, *m_recordingModel, plainTranscript, openConnectionSheet);
        toolbar->setSidebarToggle(m_navigation->toggleSidebarAction());
        m_toolbar = toolbar;
        // The agenda's "Record" buttons follow the recording as the toolbar's calendar does.
        m_calendarSlot->setCanStartRecording(toolbar->calendarButton()->canStartRecording());
        // The current value was pushed just above because the signal reports only later changes;
        // both are needed for the agenda to start out right.
        connect(toolbar->calendarButton(), &CalendarToolbarButton::canStartRecordingChanged, m_calendarSlot,
                &CalendarScreenSlot::setCanStartRecording);
        // Emitted once the toolbar is fully wired, still inside the first show event, so receivers
        // can place it before showEvent() shows it.
        Q_EMIT toolbarCreated(m_toolbar);
    }
    // The View menu names what the toggle does next.
    connect(m_navigation, &WorkspaceNavigationLayout::presentationChanged, this, &AccountView::publishMenuValues);

    connect(&controller.state(), &AccountViewState::sidebarSelectionChanged, this, &AccountView::route);
    // The signal covers later selections only; this call shows the screen for the selection
    // already in the state.
    route();
    TranscriptListViewModel &list = controller.transcriptsModel();
    // Whether Find is offered is decided when the values are published, not when the menu opens,
    // so each change to the selected transcript or its loading has to publish again.
    connect(&list, &TranscriptListViewModel::selectedTranscriptDetailChanged, this, &AccountView::publishMenuValues);
    connect(&list, &TranscriptListViewModel::isDetailLoadingChanged, this, &AccountView::publishMenuValues);
    connect(&list, &TranscriptListViewModel::selectedTranscriptSummaryChanged, this, &AccountView::publishMenuValues);
    publishMenuValues();

    connect(m_libraryPanel.get(), &LibraryPanel::exportRequested, &controller.displayedContent(),
            &DisplayedTranscriptContent::openExport);
    m_exportSheets = new ExportSheetPresenter(controller.state(), m_apiClient,
                                              ExportSheetServices::standard(m_settings, m_hosts.platformName), this);
    connect(m_exportSheets, &ExportSheetPresenter::closedByUser, &controller, &AccountViewController::noteExportClosed);
    m_dialogs = new TranscriptDialogs(controller, *m_libraryPanel, this);
    m_sortingReviewGate = new SortingReviewGate(controller.state(), controller.sortingController(), m_recordingModel, this);
    // Search hits and Ask sources open the same way.
    m_libraryPanel->searchResultOpener = [this](const AskCitation &citation) {
        m_controller->askSources().openSearchResult(citation);
    };
    // Comes last, when the export sheets and dialogs built on the controller's state exist to
    // present what is resumed.
    controller.resumeExportsFrom(m_settings);
}

// Call before the first show: buildAccountMenu() copies both functions into the popover's actions,
// so later calls change only the members and not the menu.
void AccountView::setAccountActions(std::function<void()> checkForUpdates, std::function<void()> signOut)
{
    m_checkForUpdates = std::move(checkForUpdates);
    m_signOut = std::move(signOut);
}

void AccountView::setUpdateCheckBlocked(bool blocked)
{
    // Kept as well as passed on, since the menu may not exist yet; buildAccountMenu() applies the
    // kept value.
    m_updateCheckBlocked = blocked;
    if (m_accountMenu)
        m_accountMenu->setUpdateCheckBlocked(blocked);
}

void AccountView::buildAccountMenu()
{
    AccountPopoverActions actions;
    actions.openSettings = m_openSettings;
    // Passed as a function, not a finished address, so each call uses the workspace selected at
    // that moment.
    actions.dashboardURL = [this] { return dashboardAddress(); };
    actions.checkForUpdates = m_checkForUpdates;
    actions.signOut = m_signOut;
    m_accountMenu = new AccountMenuPresenter(m_controller->shellState(), m_controller->accountModel(), std::move(actions),
                                             this);
    m_accountMenu->setObjectName(QStringLiteral("accountMenu"));
    // Finds the avatar buttons that exist under the navigation now. Buttons created afterwards are
    // not anchors until watchAnchors() is called again, which skips those it already knows.
    m_accountMenu->watchAnchors(m_navigation);
    m_accountMenu->setUpdateCheckBlocked(m_updateCheckBlocked);
}

// Gives no address when the host is not browsable or the URL cannot be formed. With no team
// workspace the query stays empty, which is not a failure.
std::optional<QUrl> AccountView::dashboardAddress() const
{
    // The web application's start page, in the selected team workspace when there is one.
    QueryItems query;
    if (const std::optional<QString> workspace = m_workspaceStore.organizationWorkspaceUUID())
        query.append({QStringLiteral("workspace_uuid"), *workspace});
    if (!isBrowsableAddress(m_hosts.appHost))
        return std::nullopt;
    // A failure here becomes an empty result, so callers handle one case and no exception reaches
    // the popover.
    try {
        return requestURL(m_hosts.appHost, QString(), query);
    } catch (const APIError &) {
        return std::nullopt;
    }
}

void AccountView::setCommands(WorkspaceCommands *commands)
{
    // The window's values are taken back from the old commands first, or its menus would keep
    // closures into this view. Passing null just withdraws, as publishMenuValues() then returns
    // early.
    if (m_commands)
        m_commands->withdraw(window());
    m_commands = commands;
    publishMenuValues();
}

void AccountView::publishMenuValues()
{
    // Either half may come first: setCommands() before the first show publishes nothing, and
    // build() publishes once the controller and widgets are there.
    if (!m_commands || !m_controller)
        return;
    // A fresh set each time, so the Find action stays empty when no detail is loaded instead of
    // lingering from an earlier transcript.
    WorkspaceFocusedValues values;
    values.workspaceSearchAction = [this]() { m_controller->shellState().openCommandPalette(); };
    values.workspaceTranscriptMenu = [this](QMenu *menu) { fillTranscriptMenu(menu); };
    // Find needs a loaded transcript: without it the menu item is disabled.
    if (m_controller->hasLoadedDetail())
        values.transcriptFindAction = [this]() { m_paletteCommands->showFindBar(); };
    values.toggleSidebar = [this]() { m_navigation->toggleSidebar(); };
    // A function, so the answer follows the layout at the time of asking: the sidebar counts as
    // shown whenever the rail is not.
    values.isSidebarShown = [this]() { return !m_navigation->isRailShown(); };
    m_commands->publish(window(), values);
}

// Shared by the window's transcript menu and the reader header's menus, so both offer the same
// items. The menu is filled for the transcript selected at the time of the call.
void AccountView::fillTranscriptMenu(QMenu *menu)
{
    const std::optional<TranscriptSummary> &selected = m_controller->transcriptsModel().selectedTranscriptSummary();
    if (!selected) {
        // A menu that opens empty looks broken: it says why it has nothing to offer.
        menu->addAction(localizedText(QStringLiteral("menu.transcript.none"), QStringLiteral("No Transcript Selected")))
            ->setEnabled(false);
        return;
    }
    m_libraryPanel->contextActions(m_libraryPanel->latestSummary(*selected)).addTo(*menu);
    menu->addSeparator();
    addPassageBookmarksMenu(*menu, m_controller->passageBookmarks());
}

// Makes a new, parentless switcher on each call, for the rail (icon only) or the sidebar; the
// column that asked for it has to take it over.
QWidget *AccountView::makeWorkspaceSwitcher(bool iconOnly)
{
    auto *switcher = new WorkspaceSwitcherView(m_workspaceStore, m_settings, m_openSettings, iconOnly);
    switcher->setObjectName(iconOnly ? QStringLiteral("railWorkspaceSwitcher") : QStringLiteral("sidebarWorkspaceSwitcher"));
    // A recording, or its HUD, locks the workspace: the switchers say so instead of refusing silently.
    if (RecordingViewModel *recording = m_recordingModel) {
        switcher->setSelectionDisabled(recording->isSessionActive());
        // The switcher is the context object, so the connection ends with it when a column is
        // rebuilt, and the captured pointer is not used afterwards.
        connect(recording, &RecordingViewModel::isSessionActiveChanged, switcher,
                [switcher, recording] { switcher->setSelectionDisabled(recording->isSessionActive()); });
    }
    return switcher;
}

QWidget *AccountView::makeDetail()
{
    // Holds the Ask and calendar slots from the start; readerColumn() adds the reader when it is
    // first routed to.
    m_routes = new QStackedWidget;
    m_routes->setObjectName(QStringLiteral("RoutedContent"));
    AskQuendelView::Actions askActions;
    askActions.onRecord = [this] { Q_EMIT askRecordRequested(); };
    askActions.onLibrary = [this] {
        // Changes only the selection; the state's signal then brings route() to swap the screens.
        m_controller->state().setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
    };
    askActions.onOpenTranscript = [this](const AskCitation &citation) { m_controller->askSources().openAskSource(citation); };
    m_askSlot = new AskScreenSlot(m_apiClient, Clock::system(), askActions);
    // Ask's requests wait for the library's first page, which the window shows first.
    if (!m_controller->hasLoadedFirstPage()) {
        m_askSlot->setLoadingHeld(true);
        connect(m_controller.get(), &AccountViewController::firstPageLoaded, m_askSlot,
                [slot = m_askSlot] { slot->setLoadingHeld(false); });
    }
    // A row's or a meeting's "Record" starts a recording linked to the meeting.
    const auto recordMeeting = [this](const CalendarEvent &event) {
        if (m_recordingModel)
            m_recordingModel->beginCalendarRecording(event, true);
    };
    const auto openConnectionSheet = [this](QWidget *parent) { return openCalendarConnectionSheet(m_apiClient, parent); };
    m_calendarSlot = new CalendarScreenSlot(m_apiClient, Clock::system(), m_hosts.appHost, recordMeeting,
                                            openConnectionSheet);
    m_routes->addWidget(m_askSlot);
    m_routes->addWidget(m_calendarSlot);
    // Toasts such as a sent report's confirmation show over every screen, not only over the reader.
    for (QWidget *screen : {static_cast<QWidget *>(m_askSlot), static_cast<QWidget *>(m_calendarSlot)})
        new TranscriptToastOverlay(m_controller->toasts(), nullptr, screen);
    return m_routes;
}

TranscriptReaderColumn *AccountView::readerColumn()
{
    // Creates the column at most once and later returns the same one. Before the stack exists
    // there is nowhere to put it, so the result is null.
    if (m_readerColumn || !m_routes)
        return m_readerColumn;
    m_readerColumn = new TranscriptReaderColumn(*m_controller);
    m_readerColumn->pane()->setFeedbackDraftHandler(
        [this](const TranscriptFeedbackDraft &draft) { m_controller->state().setTranscriptFeedbackDraft(draft); });
    // The header's More and context menus are the selected transcript's menu; Share exports
    // through the library panel like a row's Export.
    m_readerColumn->headerView()->setTranscriptMenu([this](QMenu *menu) { fillTranscriptMenu(menu); });
    connect(m_readerColumn->headerView(), &TranscriptHeaderView::exportRequested, m_libraryPanel.get(),
            &LibraryPanel::exportTranscript);
    m_routes->addWidget(m_readerColumn);
    return m_readerColumn;
}

// Prepares or discards the slots' screens first and switches the stack afterwards, so a chosen
// slot has its new screen before it becomes current.
void AccountView::route()
{
    if (!m_routes)
        return;
    const std::optional<SidebarSelection> &selection = m_controller->state().sidebarSelection();
    // A new Ask screen each time Ask is chosen; leaving Ask discards it with its model.
    if (selection && selection->kind == SidebarSelection::Kind::Ask)
        m_askSlot->present();
    else
        m_askSlot->dismiss();
    // Likewise a new agenda each time the calendar is chosen.
    if (selection && selection->kind == SidebarSelection::Kind::Calendar)
        m_calendarSlot->present();
    else
        m_calendarSlot->dismiss();
    // The reader is the fallback: with no selection, or with AllTranscripts, both slots were
    // dismissed above and the reader column is shown, being created on the first such call.
    if (selection && selection->kind == SidebarSelection::Kind::Ask)
        m_routes->setCurrentWidget(m_askSlot);
    else if (selection && selection->kind == SidebarSelection::Kind::Calendar)
        m_routes->setCurrentWidget(m_calendarSlot);
    else
        m_routes->setCurrentWidget(readerColumn());
}

} // namespace quendel
