#pragma once

#include "core/servicehosts.h"
#include "window/askscreenslot.h"
#include "transcripts/readerpane/readercontent.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSettings;
class QStackedWidget;
class QToolBar;

namespace quendel {

class APIClient;
class AccountMenuPresenter;
class AccountViewController;
class AccountWindowToolbar;
class CalendarScreenSlot;
class CalendarView;
class CommandPalettePresenter;
class AccessTokenProviding;
class ExportSheetPresenter;
class LibraryPanel;
class RecordingViewModel;
class SortingReviewGate;
class TranscriptDialogs;
class TranscriptReaderColumn;
class WorkspaceNavigationLayout;
class WorkspaceCommands;
class WorkspaceStore;
class WindowPaletteCommands;

/// The signed-in window's content: the navigation shell with the library in the sidebar, the
/// rail, and the routed detail (the reader column for the library's selections, the Ask and the
/// calendar screens). Its view models are made the first time it shows, and
/// the start-up load runs then; its window's activation sets the list's polling rate.
class AccountView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize minimumWindowSize{720, 520};

    /// The services and `settings` must outlive the view; `openSettings` shows the settings window
    /// (the workspace switcher's "Manage Workspaces"). Creating it builds and sends nothing.
    AccountView(AccessTokenProviding &tokens, APIClient &apiClient, WorkspaceStore &workspaceStore,
                const ServiceHosts &hosts, QSettings &settings, std::function<void()> openSettings,
                QWidget *parent = nullptr);
    ~AccountView() override;

    /// The menu commands this view offers its window's values to (the palette, Find in Transcript,
    /// the Transcript menu); none offers nothing.
    void setCommands(WorkspaceCommands *commands);
    /// The application's recording model, set before the view first shows: the toolbar and the
    /// palette's record command use it; without it neither is offered.
    void setRecordingModel(RecordingViewModel *model) { m_recordingModel = model; }
    /// What the account menu's "Check for updates…" and "Sign out" do; set before the view first
    /// shows. Without them the rows only close the menu.
    void setAccountActions(std::function<void()> checkForUpdates, std::function<void()> signOut);
    /// Disables the account menu's "Check for updates…" while a recording holds update checks back.
    void setUpdateCheckBlocked(bool blocked);

    /// Null until the view was first shown.
    AccountViewController *controller() const { return m_controller.get(); }
    LibraryPanel *libraryPanel() const { return m_libraryPanel.get(); }
    WorkspaceNavigationLayout *navigation() const { return m_navigation; }
    /// The transcript's reading column, made when it is first routed to or asked for (the first
    /// screen, Ask, does not need it); null until the view was first shown.
    TranscriptReaderColumn *readerColumn();
    /// The detail's current screen.
    QWidget *routedContent() const;
    QWidget *askSlot() const { return m_askSlot; }
    /// The Ask screen while Ask is chosen; a new one each time.
    AskQuendelView *askScreen() const;
    QWidget *calendarSlot() const;
    /// The calendar screen while the calendar is chosen; a new one each time.
    CalendarView *calendarScreen() const;
    /// Null until the view was first shown.
    ExportSheetPresenter *exportSheets() const { return m_exportSheets; }
    /// Null until the view was first shown with a recording model; goes with the view.
    AccountWindowToolbar *toolbar() const;
    /// Null until the view was first shown.
    WindowPaletteCommands *paletteCommands() const { return m_paletteCommands.get(); }
    /// The account menu of both avatars; null until the view was first shown.
    AccountMenuPresenter *accountMenu() const { return m_accountMenu; }
    CommandPalettePresenter *palettePresenter() const { return m_palettePresenter.get(); }
    TranscriptDialogs *dialogs() const { return m_dialogs; }
    SortingReviewGate *sortingReviewGate() const { return m_sortingReviewGate; }

Q_SIGNALS:
    /// The toolbar was made (once); its window places it and the view removes it when it goes.
    void toolbarCreated(QToolBar *toolbar);
    /// The Ask screen's record button.
    void askRecordRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// The longest the first showing waits for the library's rows before it paints without them.
    static constexpr std::chrono::milliseconds firstPageWait{400};

    void build();
    void holdPaintingForFirstPage();
    QWidget *makeDetail();
    void route();
    void publishMenuValues();
    void fillTranscriptMenu(QMenu *menu);
    QWidget *makeWorkspaceSwitcher(bool iconOnly);
    void buildAccountMenu();
    std::optional<QUrl> dashboardAddress() const;

    AccessTokenProviding &m_tokens;
    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    ServiceHosts m_hosts;
    QSettings &m_settings;
    std::function<void()> m_openSettings;
    std::function<void()> m_checkForUpdates;
    std::function<void()> m_signOut;
    bool m_updateCheckBlocked = false;
    AccountMenuPresenter *m_accountMenu = nullptr;
    QPointer<WorkspaceCommands> m_commands;
    std::unique_ptr<AccountViewController> m_controller;
    std::unique_ptr<LibraryPanel> m_libraryPanel;
    WorkspaceNavigationLayout *m_navigation = nullptr;
    QStackedWidget *m_routes = nullptr;
    AskScreenSlot *m_askSlot = nullptr;
    CalendarScreenSlot *m_calendarSlot = nullptr;
    TranscriptReaderColumn *m_readerColumn = nullptr;
    ExportSheetPresenter *m_exportSheets = nullptr;
    RecordingViewModel *m_recordingModel = nullptr;
    QPointer<QToolBar> m_toolbar;
    std::unique_ptr<WindowPaletteCommands> m_paletteCommands;
    std::unique_ptr<CommandPalettePresenter> m_palettePresenter;
    TranscriptDialogs *m_dialogs = nullptr;
    SortingReviewGate *m_sortingReviewGate = nullptr;
};

} // namespace quendel
