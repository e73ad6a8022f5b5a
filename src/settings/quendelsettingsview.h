#pragma once

#include "api/models/settingsoauthprovider.h"
#include "core/cancellationtoken.h"
#include "settings/settingstab.h"

#include <QCoro/QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QStackedLayout;
class QStackedWidget;

namespace quendel {

class APIClient;
class ActivityIndicator;
class AuthManager;
class Clock;
class SettingsDetailHeader;
class SettingsSaveFooter;
class SettingsSidebar;
class SettingsViewModel;
class WorkspaceStore;

/// What the settings root view is given besides the services.
struct QuendelSettingsViewOptions {
    /// Times the save confirmation; the system clock when absent.
    Clock *clock = nullptr;
    /// The web application's settings page, opened by "Link" and "Open web settings".
    QUrl webSettingsURL;
    /// Opens an address in the desktop's handler; `QDesktopServices::openUrl` when absent.
    std::function<void(const QUrl &)> openURL;
    /// Builds the content of a pane another feature provides; a pane without one stays visibly empty.
    using PaneFactory = std::function<QWidget *()>;
    /// The workspace pane: the workspace administration view.
    PaneFactory makeWorkspacePane;
    /// The calendar pane: the calendar connection view, embedded.
    PaneFactory makeCalendarPane;
    /// The preferences pane's "Collection sorting" block: the sorting settings view.
    PaneFactory makeCollectionSortingBlock;
};

/// The settings root view: the signed-out screen, or the pane sidebar beside the selected pane under
/// its header. It owns the window's settings model, loads it whenever it is shown and whenever the
/// sign-in changes, reloads the member's automation overrides when the workspace changes, pins the
/// save footer under the panes that edit the draft, and confirms the unlinking of a sign-in method.
/// The selected pane is kept under "settings.selectedPane", where other windows may set it.
class QuendelSettingsView : public QWidget {
    Q_OBJECT
public:
    static inline const QString selectedPaneKey = QStringLiteral("settings.selectedPane");
    static constexpr QSize contentSize{840, 620};
    /// The least the view shrinks to on a small screen (its panes scroll).
    static constexpr QSize minimumContentSize{560, 360};
    static constexpr int sidebarWidth = 208;

    using Options = QuendelSettingsViewOptions;

    QuendelSettingsView(AuthManager &authManager, APIClient &apiClient, WorkspaceStore &workspaceStore,
                        Options options = {}, QWidget *parent = nullptr);
    ~QuendelSettingsView() override;

    QSize sizeHint() const override { return contentSize; }

    /// Switches to the pane stored under "settings.selectedPane", which another window may have
    /// set while this one was open.
    void showStoredPane();

    SettingsSidebar *sidebar() const { return m_sidebar; }
    /// Absent on the workspace pane once the settings are loaded.
    SettingsDetailHeader *detailHeader() const { return m_header; }
    SettingsViewModel &model() const { return *m_model; }
    SettingsTab selectedTab() const;
    /// The selected pane's content (null while the loading or unavailable state shows).
    QWidget *currentPane() const { return m_pane; }
    SettingsSaveFooter *saveFooter() const { return m_footer; }
    /// The sign-in method whose unlinking waits for the confirmation.
    const std::optional<SettingsOAuthProvider> &pendingUnlinkProvider() const { return m_pendingUnlinkProvider; }
    /// The open unlink confirmation, if any.
    QMessageBox *unlinkConfirmation() const { return m_unlinkDialog; }

    /// Whether the window may close now. With unsaved edits it asks to save or discard them and
    /// answers false; `closeApproved` follows once they are saved or discarded.
    bool confirmClose();
    /// The open question about unsaved edits, if any.
    QMessageBox *unsavedChangesQuestion() const { return m_unsavedDialog; }

Q_SIGNALS:
    void closeApproved();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Hosting points of the panes other features provide; each returns that pane's content widget.
    /// The workspace pane: the workspace administration view over the workspace store and the client.
    QWidget *makeWorkspacePane();
    /// The calendar pane: the calendar connection view, embedded.
    QWidget *makeCalendarPane();
    /// The preferences pane's "Collection sorting" block: the sorting settings view.
    QWidget *makeCollectionSortingBlock();
    /// The billing pane: the plans and billing view, built afresh for each workspace context.
    QWidget *makeBillingPane();

    QWidget *makeSignedOutScreen();
    QWidget *makeSignedInScreen();
    QWidget *makeLoadingState();
    QWidget *makeUnavailableState();
    QWidget *makePane(SettingsTab tab);
    static bool hasSaveFooter(SettingsTab tab);

    void showTab(SettingsTab tab);
    void showScreen();
    void showContent();
    void showHeader();
    /// The model's error and status messages when they concern the selected pane.
    std::pair<std::optional<QString>, std::optional<QString>> headerMessages() const;
    void showFooterState();
    void showSignInState();
    void rebuildPane();
    void startLoadForSignInState();
    QCoro::Task<void> loadForSignInState(CancellationToken token);
    QCoro::Task<void> signIn();
    QCoro::Task<void> saveAndClose();
    void handleContextChange();
    void requestUnlink(SettingsOAuthProvider provider);
    void openURL(const QUrl &address) const;

    AuthManager &m_authManager;
    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    Options m_options;
    SettingsViewModel *m_model;
    std::optional<SettingsOAuthProvider> m_pendingUnlinkProvider;

    QStackedLayout *m_screens = nullptr;
    QWidget *m_signedOut = nullptr;
    QWidget *m_signedIn = nullptr;
    QPushButton *m_signInButton = nullptr;
    ActivityIndicator *m_signInSpinner = nullptr;
    QLabel *m_signInLabel = nullptr;
    QLabel *m_signInError = nullptr;
    SettingsSidebar *m_sidebar = nullptr;
    QWidget *m_detail = nullptr;
    SettingsDetailHeader *m_header = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_unavailable = nullptr;
    QWidget *m_paneHost = nullptr;
    QWidget *m_pane = nullptr;
    std::optional<SettingsTab> m_paneTab;
    SettingsSaveFooter *m_footer = nullptr;
    QPointer<QMessageBox> m_unlinkDialog;
    QPointer<QMessageBox> m_unsavedDialog;
    ScopedCancellation m_loadRun;
    bool m_isLoadRunning = false;
};

} // namespace quendel
