#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptexportdestination.h"
#include "api/models/transcriptsummary.h"
#include "core/clock.h"
#include "transcripts/library/askcitation.h"
#include "ui/navigation/sidebarlibrarycontent.h"

#include <QObject>
#include <QTimeZone>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QSettings;

namespace quendel {

class LibraryPanelModel;
class RenameTextSheet;
class TranscriptDetailsSheet;
class TranscriptListViewModel;
class WorkspaceShellState;
struct TranscriptContextActions;

/// The position the reader is to play from once a transcript opens.
struct PendingSourcePlayback {
    QString uuid;
    double seconds = 0;
    bool operator==(const PendingSourcePlayback &) const = default;
};

/// The sidebar's library: the Ask entry, the library sections, the collections and the transcripts
/// of the chosen section or search, with what choosing and acting on each does. It keeps the
/// window's library state (what to rename, delete, show details of, the pending citation and
/// playback, whether the collections are folded) and hands every list a shared item model.
/// Every transcript operation ends in the transcript list model's own operations. Main thread.
class LibraryPanel : public QObject, public SidebarLibraryContent {
    Q_OBJECT
    Q_PROPERTY(bool isCollectionsMenuMinimized READ isCollectionsMenuMinimized WRITE setCollectionsMenuMinimized
                   NOTIFY isCollectionsMenuMinimizedChanged)
public:
    /// The settings key of the folded collections list.
    static constexpr const char *collectionsMenuMinimizedKey = "quendelCollectionsMenuMinimized";

    /// `webAppOrigin` is the web application's address; `settings` keep the folded collections.
    /// All references must outlive the panel.
    LibraryPanel(TranscriptListViewModel &list, WorkspaceShellState &state, QSettings &settings, QUrl webAppOrigin,
                 Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~LibraryPanel() override;

    /// A new list view over the shared items (`SidebarLibraryContent`).
    QWidget *makeList() override;

    TranscriptListViewModel &list() const { return m_list; }
    WorkspaceShellState &state() const { return m_state; }
    LibraryPanelModel &model() const { return *m_model; }
    Clock &clock() const { return m_clock; }
    const QUrl &webAppOrigin() const { return m_webAppOrigin; }
    /// The zone dates are judged in (the system's, unless a test sets another).
    const QTimeZone &timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone &zone) { m_timeZone = zone; }

    bool isCollectionsMenuMinimized() const { return m_collectionsMenuMinimized; }
    void setCollectionsMenuMinimized(bool minimized);

    // ---- What the window presents ----
    const std::optional<TranscriptSummary> &renamingTranscript() const { return m_renamingTranscript; }
    void setRenamingTranscript(std::optional<TranscriptSummary> transcript);
    const std::optional<TranscriptSummary> &deleteConfirmationTranscript() const { return m_deleteConfirmation; }
    void setDeleteConfirmationTranscript(std::optional<TranscriptSummary> transcript);
    /// The transcript whose details sheet is shown.
    const std::optional<TranscriptSummary> &transcriptDetailsDraft() const { return m_detailsDraft; }
    void setTranscriptDetailsDraft(std::optional<TranscriptSummary> transcript);

    // ---- Operations of the window ----
    /// The search results while a query is set, else the loaded transcripts.
    const QList<TranscriptSummary> &visibleTranscripts() const;
    /// The web application's page of the transcript `uuid`, with "workspace_uuid" in a team workspace.
    std::optional<QUrl> webAppURL(const QString &transcriptUuid) const;
    /// Opens the transcript a citation or search hit points to, noting where playback is to start:
    /// hands it to `searchResultOpener`, the window's one way of opening it.
    void openSearchResult(const AskCitation &citation);
    /// Whether `transcript` is the one the reader shows (by its row, its detail or its id).
    bool isSelectedTranscript(const TranscriptSummary &transcript) const;
    QCoro::Task<void> toggleStarTask(TranscriptSummary transcript);
    /// The freshest copy of `transcript`: the selected row, a search result or a listed row with its uuid.
    TranscriptSummary latestSummary(const TranscriptSummary &transcript) const;

    // ---- Items ----
    void showAsk();
    void selectSection(int section);
    void selectCollection(const TranscriptCollection &collection);
    /// Asks the window for the collection editor: for a new collection, or for `collection`.
    void openCollectionEditor(const std::optional<TranscriptCollection> &collection);
    void toggleRecentExpanded();
    /// Starts loading the next page (the paging row came into view).
    void loadMore();

    // ---- Row actions ----
    void selectTranscript(const TranscriptSummary &transcript);
    void showDetails(const TranscriptSummary &transcript);
    void openInBrowser(const TranscriptSummary &transcript);
    void rename(const TranscriptSummary &transcript);
    void toggleStar(const TranscriptSummary &transcript);
    void assignCollection(const TranscriptSummary &transcript, const std::optional<TranscriptCollection> &collection);
    void archive(const TranscriptSummary &transcript);
    void requestDelete(const TranscriptSummary &transcript);
    void exportTranscript(const TranscriptSummary &transcript, TranscriptExportDestination destination);
    /// The rename sheet for `renamingTranscript` ("Rename transcript"), window-modal over `window`;
    /// closing it clears `renamingTranscript`. Null when nothing is being renamed.
    RenameTextSheet *makeRenameSheet(QWidget *window);
    /// The rename sheet's save: renames the freshest copy of `transcript` to `name`; throws what
    /// the list model's rename throws.
    QCoro::Task<void> saveRename(TranscriptSummary transcript, QString name);
    /// The details sheet for `transcriptDetailsDraft`, window-modal over `window`: the loaded detail
    /// when the transcript is the selected one, following it as it loads; closing it clears the
    /// draft. Null when no details are asked for.
    TranscriptDetailsSheet *makeDetailsSheet(QWidget *window);
    /// A row's actions on `transcript`, each bound to this panel's operation (the row's context
    /// menu, the reader's and the menu bar's Transcript menu).
    TranscriptContextActions contextActions(const TranscriptSummary &transcript);
    /// Puts the transcript's address on the clipboard and says so.
    void copyLink(const TranscriptSummary &transcript);
    /// Writes an e-mail with the transcript's address (the desktop's mail composer).
    void emailLink(const TranscriptSummary &transcript);

    /// Opens `address` in the browser when it is an http or https address; false otherwise.
    /// Tests replace it.
    std::function<bool(const QUrl &)> openURL;
    /// The window's opener of search results, which keeps the pending citation and playback
    /// position; without one nothing opens.
    std::function<void(const AskCitation &)> searchResultOpener;

Q_SIGNALS:
    void isCollectionsMenuMinimizedChanged(bool minimized);
    void renamingTranscriptChanged();
    void deleteConfirmationTranscriptChanged();
    void transcriptDetailsDraftChanged();
    /// The window is to show the collection editor (for a new collection when none is given).
    void collectionEditorRequested(std::optional<quendel::TranscriptCollection> collection);
    /// The window is to export `transcript` to `destination`.
    void exportRequested(const quendel::TranscriptSummary &transcript, quendel::TranscriptExportDestination destination);
    /// A short notice for the user ("Link copied").
    void toastRequested(const QString &message);

private:
    void applySidebarSelection();
    /// Selects `recordId`'s summary in the list model unless it is selected already.
    void selectInListModel(const QString &recordId);

    TranscriptListViewModel &m_list;
    WorkspaceShellState &m_state;
    QSettings &m_settings;
    QUrl m_webAppOrigin;
    Clock &m_clock;
    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
    LibraryPanelModel *m_model = nullptr;
    bool m_collectionsMenuMinimized = false;
    std::optional<TranscriptSummary> m_renamingTranscript;
    std::optional<TranscriptSummary> m_deleteConfirmation;
    std::optional<TranscriptSummary> m_detailsDraft;
};

} // namespace quendel
