/*
 * Shows the settings window: a sign-in screen while signed out, otherwise a sidebar beside a
 * header, one pane and a save footer. Signing in or out, or showing the window, starts a load that
 * refreshes the workspace and then the settings model; the model's signals redraw content, header
 * and footer. The sidebar's selected tab is the single source for which pane and header appear,
 * and panes are built on demand while the draft stays in the model. Closing with unsaved edits
 * goes through confirmClose, which may answer later by emitting closeApproved.
 */
#include "settings/quendelsettingsview.h"

#include "core/clock.h"
#include "core/localizedtext.h"
#include "core/preferences.h"
#include "session/authmanager.h"
#include "session/workspacestore.h"
#include "settings/applanguage.h"
#include "settings/plansbillingview.h"
#include "settings/settingsaccountpane.h"
#include "settings/settingsconnectionspane.h"
#include "settings/settingsdetailheader.h"
#include "settings/settingsfonts.h"
#include "settings/settingspane.h"
#include "settings/settingspreferencespane.h"
#include "settings/settingsregionpane.h"
#include "settings/settingssavefooter.h"
#include "settings/settingssidebar.h"
#include "settings/settingsstatusbanner.h"
#include "settings/settingsviewmodel.h"
#include "ui/design/activityindicator.h"
#include "ui/design/palette.h"
#include "ui/design/symbols.h"
#include "ui/design/theme.h"
#include "ui/design/workspaceseparator.h"
#include "ui/design/workspacesidebarbackground.h"
#include "ui/design/themefollowing.h"

#include <QCoro/QCoroSignal>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quendel {

namespace {

// Falls back to Account when the stored value matches no tab, so a missing or outdated preference
// still opens a pane.
SettingsTab storedPane()
{
    return settingstab::fromRawValue(Preferences::shared().value(QuendelSettingsView::selectedPaneKey).toString())
        .value_or(SettingsTab::Account);
}

void setSecondary(QLabel *label)
{
    setThemedPaletteColor(label, QPalette::WindowText, palette::workspaceSecondaryTextColor);
}

// Plain text format keeps QLabel from guessing at rich text: a message containing <b> shows those
// characters instead of turning bold.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A pane another feature fills; without its factory it stays visibly empty.
QWidget *hostedPane(const QuendelSettingsViewOptions::PaneFactory &make, const QString &emptyName)
{
    // An unset std::function tests false. Either way the caller has to give the widget a parent:
    // rebuildPane does so for whole panes, while the sorting block is handed to the preferences
    // pane.
    if (make)
        return make();
    auto *widget = new QWidget;
    widget->setObjectName(emptyName);
    return widget;
}

// A message speaks for the panes of the operation it reports: a failed save for the three panes
// that edit the draft, an unlink for the sign-in methods, the automation overrides for the
// preferences. A failed load speaks for every pane while nothing is loaded, since none can show.
bool messageConcerns(SettingsOperation operation, SettingsTab tab, bool hasSettings)
{
    switch (operation) {
    case SettingsOperation::Load:
        // Once settings are loaded, a load message narrows to the four panes listed here: after a
        // failed reload, Region shows the error while Billing and Calendar stay without it.
        return !hasSettings
            || tab == SettingsTab::Account || tab == SettingsTab::Preferences || tab == SettingsTab::Region
            || tab == SettingsTab::Connections;
    case SettingsOperation::Save:
        return tab == SettingsTab::Account || tab == SettingsTab::Preferences || tab == SettingsTab::Region;
    case SettingsOperation::Unlink:
        return tab == SettingsTab::Connections;
    case SettingsOperation::WorkspaceAutomation:
        return tab == SettingsTab::Preferences;
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point at a newly added operation.
    return false;
}

} // namespace

// The model's initializer reads m_options.clock, so m_options must be declared before m_model in
// the class, since members are initialized in declaration order. Both screens are built before
// anything is connected, because the handlers use the sidebar, content stack, footer and sign-in
// widgets without testing them for null.
QuendelSettingsView::QuendelSettingsView(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                                         Options options, QWidget *parent)
    : QWidget(parent)
    , m_authManager(authManager)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
    , m_options(std::move(options))
    , m_model(new SettingsViewModel(apiClient, workspaceStore, m_options.clock ? *m_options.clock : Clock::system(), this))
{
    setMinimumSize(minimumContentSize);
    m_screens = new QStackedLayout(this);
    m_signedOut = makeSignedOutScreen();
    m_signedIn = makeSignedInScreen();
    m_screens->addWidget(m_signedOut);
    m_screens->addWidget(m_signedIn);

    connect(&m_authManager, &AuthManager::isAuthenticatedChanged, this, [this] {
        showScreen();
        startLoadForSignInState();
    });
    // The braced list has to deduce to one type, so signals can share this loop only if their
    // member pointer types are identical.
    for (const auto signal : {&AuthManager::isLoadingChanged, &AuthManager::isLoginInProgressChanged})
        connect(&m_authManager, signal, this, &QuendelSettingsView::showSignInState);
    connect(&m_authManager, &AuthManager::errorMessageChanged, this, &QuendelSettingsView::showSignInState);
    connect(&m_workspaceStore, &WorkspaceStore::contextVersionChanged, this, &QuendelSettingsView::handleContextChange);

    connect(m_model, &SettingsViewModel::settingsChanged, this, &QuendelSettingsView::showContent);
    connect(m_model, &SettingsViewModel::isLoadingChanged, this, &QuendelSettingsView::showContent);
    for (const auto signal : {&SettingsViewModel::errorMessageChanged, &SettingsViewModel::statusMessageChanged})
        connect(m_model, signal, this, [this] {
            // The header is null while the Workspace pane is shown with settings loaded. Updating
            // the banner in place avoids rebuilding the header for each message.
            if (m_header) {
                const auto [error, status] = headerMessages();
                m_header->banner()->setMessages(error, status);
            }
        });
    for (const auto signal : {&SettingsViewModel::draftChanged, &SettingsViewModel::isSavingSettingsChanged,
                              &SettingsViewModel::settingsSaveConfirmationChanged})
        connect(m_model, signal, this, &QuendelSettingsView::showFooterState);
    // Lets a write of this key from elsewhere in the application move the sidebar while the window
    // exists; other keys are ignored.
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString &key) {
        if (key == selectedPaneKey)
            showStoredPane();
    });

    // The connections above report later changes, so the first state is drawn by hand. The sidebar
    // already holds the stored tab at this point.
    showTab(m_sidebar->selectedTab());
    showScreen();
    showSignInState();
}

QuendelSettingsView::~QuendelSettingsView() = default;

// Sets the sidebar alone; the pane follows through the selectedTabChanged handler connected in
// makeSignedInScreen.
void QuendelSettingsView::showStoredPane()
{
    m_sidebar->setSelectedTab(storedPane());
}

SettingsTab QuendelSettingsView::selectedTab() const
{
    return m_sidebar->selectedTab();
}

void QuendelSettingsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored, and start no load. Each show made by the application does, so reopening the window
    // fetches the settings again.
    if (!event->spontaneous())
        startLoadForSignInState();
}

QWidget *QuendelSettingsView::makeWorkspacePane()
{
    return hostedPane(m_options.makeWorkspacePane, QStringLiteral("settingsWorkspacePaneHost"));
}

QWidget *QuendelSettingsView::makeCalendarPane()
{
    return hostedPane(m_options.makeCalendarPane, QStringLiteral("settingsCalendarPaneHost"));
}

QWidget *QuendelSettingsView::makeCollectionSortingBlock()
{
    return hostedPane(m_options.makeCollectionSortingBlock, QStringLiteral("settingsCollectionSortingHost"));
}

// Addresses from the pane go through this view's openURL, so the handler given in the options
// receives them too. The pane has no parent until rebuildPane adopts it.
QWidget *QuendelSettingsView::makeBillingPane()
{
    return new PlansBillingView(m_apiClient, BillingLinkPolicy::fromEnvironment(),
                                [this](const QUrl &address) { openURL(address); });
}

QWidget *QuendelSettingsView::makeSignedOutScreen()
{
    auto *screen = new QWidget(this);
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->setSpacing(14);
    layout->addStretch(1);
    auto *symbol = new QLabel(screen);
    symbol->setAlignment(Qt::AlignCenter);
    showThemedSymbol(symbol, QStringLiteral("person.crop.circle.badge.exclamationmark"), palette::workspaceSecondaryTextColor, 42);
    layout->addWidget(symbol);
    auto *title = plainLabel(localizedText(QStringLiteral("settings.signed_out.title"), QStringLiteral("Sign in to manage settings.")), screen);
    title->setObjectName(QStringLiteral("settingsSignedOutTitle"));
    title->setFont(settingsfonts::system14Semibold());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *message = plainLabel(localizedText(QStringLiteral("settings.signed_out.message"),
                                             QStringLiteral("Your Quendel account settings are available after authentication.")),
                               screen);
    message->setFont(settingsfonts::system13());
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    setSecondary(message);
    layout->addWidget(message);

    m_signInButton = new QPushButton(screen);
    m_signInButton->setObjectName(QStringLiteral("settingsSignInButton"));
    m_signInButton->setDefault(true);
    auto *buttonLayout = new QHBoxLayout(m_signInButton);
    buttonLayout->setContentsMargins(14, 0, 14, 0);
    // The spinner and the label share a layout inside the button, and showSignInState shows one of
    // them at a time. The button's own text stays unset.
    m_signInSpinner = new ActivityIndicator(10, m_signInButton);
    buttonLayout->addWidget(m_signInSpinner, 0, Qt::AlignCenter);
    m_signInLabel = plainLabel(localizedText(QStringLiteral("auth.sign_in"), QStringLiteral("Sign in")), m_signInButton);
    // Lets a press on the words reach the button beneath the label.
    m_signInLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    buttonLayout->addWidget(m_signInLabel, 0, Qt::AlignCenter);
    // QPushButton takes its size hint from its own text, which is unset here, so the minimum comes
    // from the inner layout: a hint 80 wide gives a button at least 108 wide and 30 high. The
    // accessible name is set by hand for the same reason.
    m_signInButton->setMinimumSize(buttonLayout->sizeHint().width() + 28, 30);
    m_signInButton->setAccessibleName(m_signInLabel->text());
    connect(m_signInButton, &QPushButton::clicked, this, [this] { QCoro::connect(signIn(), this, [] {}); });
    layout->addWidget(m_signInButton, 0, Qt::AlignCenter);

    m_signInError = plainLabel({}, screen);
    m_signInError->setObjectName(QStringLiteral("settingsSignInError"));
    m_signInError->setFont(settingsfonts::system13());
    m_signInError->setAlignment(Qt::AlignCenter);
    m_signInError->setWordWrap(true);
    // This red is a fixed colour written into a copy of the label's palette, unlike the colour
    // from setSecondary, which follows the theme.
    QPalette red = m_signInError->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0x3B, 0x30));
    m_signInError->setPalette(red);
    layout->addWidget(m_signInError);
    layout->addStretch(1);
    return screen;
}

QWidget *QuendelSettingsView::makeSignedInScreen()
{
    auto *screen = new QWidget(this);
    auto *background = new WorkspaceSidebarBackground(screen);
    background->setFixedWidth(sidebarWidth);
    auto *backgroundLayout = new QVBoxLayout(background);
    backgroundLayout->setContentsMargins(0, 0, 0, 0);
    // The sidebar starts on the stored tab, and its signal is connected at the end of this method,
    // so building it writes nothing back to the preferences.
    m_sidebar = new SettingsSidebar(storedPane(), background);
    backgroundLayout->addWidget(m_sidebar);

    m_detail = new QWidget(screen);
    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_content = new QStackedWidget(m_detail);
    m_loading = makeLoadingState();
    m_unavailable = makeUnavailableState();
    m_paneHost = new QWidget(m_content);
    auto *paneLayout = new QVBoxLayout(m_paneHost);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    // One footer serves all tabs and outlives the panes. It is the layout's first item here, and
    // rebuildPane inserts each pane at index 0, which keeps the footer at the bottom.
    m_footer = new SettingsSaveFooter(localizedText(QStringLiteral("settings.save_changes"), QStringLiteral("Save changes")),
                                      [this] { QCoro::connect(m_model->save(), this, [] {}); }, m_paneHost);
    m_footer->setObjectName(QStringLiteral("settingsSaveFooter"));
    m_footer->button()->setObjectName(QStringLiteral("settingsSaveButton"));
    paneLayout->addWidget(m_footer);
    m_content->addWidget(m_loading);
    m_content->addWidget(m_unavailable);
    m_content->addWidget(m_paneHost);
    detailLayout->addWidget(m_content, 1);

    auto *layout = new QHBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(background);
    auto *divider = new WorkspaceSeparator(screen);
    divider->setFixedWidth(1);
    layout->addWidget(divider);
    layout->addWidget(m_detail, 1);

    // The sidebar has changed by the time this runs, which showTab relies on, as it reads the tab
    // from there. Storing the choice lets the next window open on the same pane.
    connect(m_sidebar, &SettingsSidebar::selectedTabChanged, this, [this](SettingsTab tab) {
        Preferences::shared().setValue(selectedPaneKey, settingstab::rawValue(tab));
        showTab(tab);
    });
    return screen;
}

QWidget *QuendelSettingsView::makeLoadingState()
{
    // Made without a parent; adding it to the stacked widget in makeSignedInScreen passes
    // ownership there.
    auto *state = new QWidget;
    state->setObjectName(QStringLiteral("settingsLoadingState"));
    auto *layout = new QVBoxLayout(state);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(new ActivityIndicator(16, state), 0, Qt::AlignCenter);
    auto *label = plainLabel(localizedText(QStringLiteral("settings.loading"), QStringLiteral("Loading settings...")), state);
    label->setFont(settingsfonts::system13());
    setSecondary(label);
    layout->addWidget(label, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return state;
}

QWidget *QuendelSettingsView::makeUnavailableState()
{
    auto *state = new QWidget;
    state->setObjectName(QStringLiteral("settingsUnavailableState"));
    auto *layout = new QVBoxLayout(state);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto *label = plainLabel(localizedText(QStringLiteral("settings.unavailable"), QStringLiteral("Settings unavailable.")), state);
    label->setFont(settingsfonts::system14Semibold());
    layout->addWidget(label, 0, Qt::AlignCenter);
    auto *retry = new QPushButton(localizedText(QStringLiteral("common.try_again"), QStringLiteral("Try again")), state);
    retry->setObjectName(QStringLiteral("settingsTryAgainButton"));
    // Calls the model directly, without the workspace refresh and without setting m_isLoadRunning.
    // The loading state then depends on the model's isLoading and its change signal.
    connect(retry, &QPushButton::clicked, this, [this] { QCoro::connect(m_model->load(), this, [] {}); });
    layout->addWidget(retry, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return state;
}

// These are the tabs that edit the draft, the same three that messageConcerns lists for Save. A
// new pane that edits the draft belongs in both places.
bool QuendelSettingsView::hasSaveFooter(SettingsTab tab)
{
    return tab == SettingsTab::Account || tab == SettingsTab::Preferences || tab == SettingsTab::Region;
}

// Returns a new pane without a parent, which rebuildPane adopts and shows. Account, Preferences,
// Region and Connections are wrapped in a SettingsPane; the others are placed as they come.
// rebuildPane uses the result unchecked, so each tab needs a case here.
QWidget *QuendelSettingsView::makePane(SettingsTab tab)
{
    const auto openWebSettings = [this] { openURL(m_options.webSettingsURL); };
    switch (tab) {
    case SettingsTab::Account:
        return new SettingsPane(new SettingsAccountPane(*m_model));
    case SettingsTab::Preferences:
        return new SettingsPane(
            new SettingsPreferencesPane(*m_model, DesktopLanguageSettings::find(), makeCollectionSortingBlock()));
    case SettingsTab::Workspace:
        return makeWorkspacePane();
    case SettingsTab::Region:
        return new SettingsPane(new SettingsRegionPane(*m_model));
    case SettingsTab::Connections:
        return new SettingsPane(new SettingsConnectionsPane(
            *m_model, [this](SettingsOAuthProvider provider) { requestUnlink(provider); }, openWebSettings));
    case SettingsTab::Calendar:
        return makeCalendarPane();
    case SettingsTab::Billing:
        return makeBillingPane();
    }
    return nullptr;
}

void QuendelSettingsView::showTab(SettingsTab tab)
{
    // The argument has no effect: both calls below read selectedTab(), so the sidebar has to be on
    // the new tab before this is called.
    Q_UNUSED(tab)
    showHeader();
    showContent();
}

void QuendelSettingsView::showScreen()
{
    m_screens->setCurrentWidget(m_authManager.isAuthenticated() ? m_signedIn : m_signedOut);
}

// Picks loading, unavailable or the pane. A reload with settings already present keeps the pane in
// view, and the pane is rebuilt only when the tab differs from the one it was built for, so a
// settingsChanged signal does not discard its widgets.
void QuendelSettingsView::showContent()
{
    const bool hasSettings = m_model->hasSettings();
    // m_isLoadRunning covers the workspace refresh that precedes the model's own load. Without it
    // the unavailable state would show during that wait.
    if (!hasSettings && (m_model->isLoading() || m_isLoadRunning)) {
        m_content->setCurrentWidget(m_loading);
    } else if (!hasSettings) {
        m_content->setCurrentWidget(m_unavailable);
    } else {
        if (m_paneTab != selectedTab())
            rebuildPane();
        m_content->setCurrentWidget(m_paneHost);
    }
    showHeader();
}

void QuendelSettingsView::showHeader()
{
    const SettingsTab tab = selectedTab();
    // The Workspace pane appears without this header, but while no settings are loaded the header
    // stays, above the loading or unavailable state.
    const bool shown = !(tab == SettingsTab::Workspace && m_model->hasSettings());
    // The tab a header was made for is kept in its dynamic property. The same tab keeps its
    // header, and a different one replaces it, so repeated calls are cheap.
    if (m_header && (!shown || m_header->property("tab").toInt() != int(tab))) {
        m_header->hide();
        // Deletion waits for the event loop, so a call made from within one of the header's own
        // signals does not destroy it mid-call. Hiding it first takes it out of view at once.
        m_header->deleteLater();
        m_header = nullptr;
    }
    if (shown && !m_header) {
        const auto [error, status] = headerMessages();
        m_header = new SettingsDetailHeader(tab, error, status, m_detail);
        m_header->setObjectName(QStringLiteral("settingsDetailHeader"));
        m_header->setProperty("tab", int(tab));
        static_cast<QVBoxLayout *>(m_detail->layout())->insertWidget(0, m_header);
    }
}

// Returns two empty values when the message belongs to another pane, but leaves the model's
// message alone. A failed save seen on Region disappears on Calendar and returns with Region's
// next header if the model still holds it.
std::pair<std::optional<QString>, std::optional<QString>> QuendelSettingsView::headerMessages() const
{
    if (!messageConcerns(m_model->messageOperation(), selectedTab(), m_model->hasSettings()))
        return {};
    return {m_model->errorMessage(), m_model->statusMessage()};
}

void QuendelSettingsView::showFooterState()
{
    m_footer->setState({m_model->isSavingSettings(), m_model->hasChanges(), true, m_model->settingsSaveConfirmation()});
}

// Either a running login or other loading disables the button, but only a login replaces its label
// with the spinner.
void QuendelSettingsView::showSignInState()
{
    const bool inProgress = m_authManager.isLoginInProgress();
    m_signInButton->setEnabled(!m_authManager.isLoading() && !inProgress);
    m_signInSpinner->setVisible(inProgress);
    m_signInLabel->setVisible(!inProgress);
    const QString error = m_authManager.errorMessageText();
    m_signInError->setText(error);
    m_signInError->setVisible(!error.isEmpty());
}

// Replaces the pane even when the tab is unchanged; handleContextChange depends on this to renew
// the billing pane.
void QuendelSettingsView::rebuildPane()
{
    // Switching panes starts the new one afresh; the draft lives on in the model.
    if (m_pane) {
        m_pane->hide();
        m_pane->deleteLater();
    }
    const SettingsTab tab = selectedTab();
    m_pane = makePane(tab);
    // Setting a parent hides a widget, hence the explicit show() after it has been put into the
    // layout.
    m_pane->setParent(m_paneHost);
    m_paneTab = tab;
    // Index 0 puts the pane above the footer, and the stretch of 1 gives it the spare height. The
    // old pane stays hidden in the layout until it is deleted.
    static_cast<QVBoxLayout *>(m_paneHost->layout())->insertWidget(0, m_pane, 1);
    m_pane->show();
    m_footer->setVisible(hasSaveFooter(tab));
    showFooterState();
}

// Each run gets its own token and checks it after every wait, so a run whose token was cancelled
// stops without touching state that a later run now owns.
void QuendelSettingsView::startLoadForSignInState()
{
    const CancellationToken token = m_loadRun.renew();
    QCoro::connect(loadForSignInState(token), this, [] {});
}

QCoro::Task<void> QuendelSettingsView::loadForSignInState(CancellationToken token)
{
    // The view may be destroyed while the coroutine waits. The guard lives in the coroutine frame,
    // so it can be tested before any member is used again.
    QPointer<QuendelSettingsView> self(this);
    if (!m_authManager.isAuthenticated()) {
        // A cancelled run returns without clearing this flag, so signing out has to clear it here.
        m_isLoadRunning = false;
        m_model->reset();
        co_return;
    }
    m_isLoadRunning = true;
    // The flag has no change signal of its own, so the content is redrawn by hand here and again
    // when the run ends.
    showContent();
    auto refresh = m_workspaceStore.refresh(true, token);
    co_await std::move(refresh);
    // A cancelled run leaves m_isLoadRunning as it is: clearing it could hide the loading state of
    // the run that took over.
    if (!self || token.isCancelled())
        co_return;
    auto load = m_model->load();
    co_await std::move(load);
    if (!self || token.isCancelled())
        co_return;
    m_isLoadRunning = false;
    showContent();
}

// self is tested before m_authManager is read, since that member goes with the view. If the login
// leaves the user signed out, nothing is loaded, and any error reaches the label through
// showSignInState.
QCoro::Task<void> QuendelSettingsView::signIn()
{
    QPointer<QuendelSettingsView> self(this);
    auto login = m_authManager.login();
    co_await std::move(login);
    if (self && m_authManager.isAuthenticated()) {
        auto load = m_model->load();
        co_await std::move(load);
    }
}

void QuendelSettingsView::handleContextChange()
{
    if (!m_authManager.isAuthenticated())
        return;
    // Reloads just the workspace automation, not the settings as a whole.
    QCoro::connect(m_model->loadWorkspaceAutomation(), this, [] {});
    // The billing pane speaks for one workspace: a new context builds it afresh.
    if (m_paneTab == SettingsTab::Billing && m_content->currentWidget() == m_paneHost)
        rebuildPane();
}

void QuendelSettingsView::requestUnlink(SettingsOAuthProvider provider)
{
    // One question at a time: a second request is dropped, even for another provider. This relies
    // on m_unlinkDialog becoming null once the closed dialog has deleted itself.
    if (m_unlinkDialog)
        return;
    m_pendingUnlinkProvider = provider;
    const QString title = settingsOAuthProviderTitle(provider);
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("settingsUnlinkConfirmation"));
    dialog->setIcon(QMessageBox::Warning);
    const QString heading = localizedText(QStringLiteral("settings.unlink.title"), QStringLiteral("Unlink %@?"), {title});
    dialog->setWindowTitle(localizedText(QStringLiteral("settings.title"), QStringLiteral("Settings")));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(heading);
    dialog->setInformativeText(localizedText(
        QStringLiteral("settings.unlink.message"),
        QStringLiteral("This removes %@ from your Quendel account. The server will prevent this if it is your last sign-in method."),
        {title}));
    QPushButton *unlink = dialog->addButton(localizedText(QStringLiteral("settings.unlink.action"), QStringLiteral("Unlink %@"), {title}),
                                            QMessageBox::DestructiveRole);
    unlink->setObjectName(QStringLiteral("settingsUnlinkConfirmButton"));
    QPushButton *cancel = dialog->addButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                            QMessageBox::RejectRole);
    // Cancel answers both Escape and Return, so unlinking takes a deliberate choice of the other
    // button.
    dialog->setEscapeButton(cancel);
    dialog->setDefaultButton(cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // finished arrives however the dialog is closed, so the clicked button decides. With custom
    // buttons the result code is opaque and cannot be compared with a standard button. The pending
    // provider is cleared before the decision, leaving nothing behind after a cancel.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, unlink] {
        const std::optional<SettingsOAuthProvider> provider = m_pendingUnlinkProvider;
        m_pendingUnlinkProvider.reset();
        if (provider && dialog->clickedButton() == unlink)
            QCoro::connect(m_model->unlink(*provider), this, [] {});
    });
    m_unlinkDialog = dialog;
    // open() returns at once, and the answer comes later in the handler above.
    dialog->open();
}

// Returns true when the window may close now. False means the question is on screen: the caller
// keeps the window open and waits for closeApproved, which does not come if the user cancels.
bool QuendelSettingsView::confirmClose()
{
    if (!m_authManager.isAuthenticated() || !m_model->hasSettings() || !m_model->hasChanges())
        return true;
    // A repeated attempt to close brings the open question forward instead of stacking a second
    // one.
    if (m_unsavedDialog) {
        m_unsavedDialog->raise();
        return false;
    }
    auto *dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("settingsUnsavedChangesQuestion"));
    dialog->setIcon(QMessageBox::Question);
    dialog->setWindowTitle(localizedText(QStringLiteral("settings.title"), QStringLiteral("Settings")));
    dialog->setTextFormat(Qt::PlainText);
    dialog->setText(localizedText(QStringLiteral("settings.unsaved.title"), QStringLiteral("Save your changes before closing?")));
    dialog->setInformativeText(localizedText(QStringLiteral("settings.unsaved.message"),
                                             QStringLiteral("Your edits are lost if you close without saving them.")));
    QPushButton *save = dialog->addButton(localizedText(QStringLiteral("settings.save_changes"), QStringLiteral("Save changes")),
                                          QMessageBox::AcceptRole);
    save->setObjectName(QStringLiteral("settingsUnsavedSaveButton"));
    QPushButton *discard = dialog->addButton(localizedText(QStringLiteral("settings.unsaved.discard"), QStringLiteral("Discard changes")),
                                             QMessageBox::DestructiveRole);
    discard->setObjectName(QStringLiteral("settingsUnsavedDiscardButton"));
    QPushButton *cancel = dialog->addButton(localizedText(QStringLiteral("common.cancel"), QStringLiteral("Cancel")),
                                            QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("settingsUnsavedCancelButton"));
    // Return must neither send nor throw away edits: the safe answer is the default.
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, save, discard] {
        if (dialog->clickedButton() == save) {
            QCoro::connect(saveAndClose(), this, [] {});
        } else if (dialog->clickedButton() == discard) {
            // Restoring the original draft before the signal leaves no changes, so a further
            // confirmClose during the actual close returns true instead of asking again.
            m_model->setDraft(m_model->originalDraft());
            Q_EMIT closeApproved();
        }
    });
    m_unsavedDialog = dialog;
    dialog->open();
    return false;
}

// Success is judged by hasChanges after the save, not by a result from it. Edits made while the
// save was running therefore also keep the window open, as long as they still differ from the
// saved state.
QCoro::Task<void> QuendelSettingsView::saveAndClose()
{
    QPointer<QuendelSettingsView> self(this);
    // A save already under way answers for the edits it sends; the rest go in a save of their own.
    if (m_model->isSavingSettings())
        co_await qCoro(m_model, &SettingsViewModel::isSavingSettingsChanged);
    // The model is a child of the view and is destroyed with it, so this test has to come before
    // the model is used again.
    if (!self)
        co_return;
    auto saving = m_model->save();
    co_await std::move(saving);
    // A failed save keeps the window open with the edits and the error on the pane.
    if (self && !m_model->hasChanges())
        Q_EMIT closeApproved();
}

// The single way out for web addresses, from the billing pane and the web settings link alike.
// Without a handler in the options, the desktop opens the address with its default application.
void QuendelSettingsView::openURL(const QUrl &address) const
{
    if (m_options.openURL)
        m_options.openURL(address);
    else
        QDesktopServices::openUrl(address);
}

} // namespace quendel
