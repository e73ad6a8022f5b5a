#include "transcripts/librarypanel/librarypanel.h"

#include "core/error.h"
#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/librarypanel/emaillinkcomposer.h"
#include "transcripts/librarypanel/librarypanelmodel.h"
#include "transcripts/librarypanel/librarypanelview.h"
#include "transcripts/librarypanel/transcriptcontextactions.h"
#include "transcripts/librarypanel/renametextsheet.h"
#include "transcripts/librarypanel/transcriptdetailssheet.h"
#include "transcripts/librarypanel/transcriptcontextactions.h"
#include "transcripts/librarypanel/webappaddress.h"
#include "ui/navigation/workspacelibrarypresentation.h"
#include "ui/navigation/workspaceshellstate.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QSettings>
#include <QCoro/QCoroTask>

namespace quendel {

namespace {

/// Keeps an unstructured task running to its end, tied to `context`.
void startTask(QObject *context, QCoro::Task<void> task)
{
    QCoro::connect(std::move(task), context, [] {});
}

QCoro::Task<void> selectFilter(TranscriptListViewModel &list, std::optional<TranscriptCollection> collection,
                               bool favouritesOnly)
{
    co_await list.selectLibraryFilter(std::move(collection), favouritesOnly);
}

/// Renames through `panel` while it exists; everything it needs is held by the coroutine itself.
QCoro::Task<void> renameThroughPanel(QPointer<LibraryPanel> panel, TranscriptSummary transcript, QString name)
{
    if (!panel)
        throw CancellationError();
    auto task = panel->saveRename(std::move(transcript), std::move(name));
    co_await std::move(task);
}

bool permissionsDeny(const TranscriptSummary &transcript, bool TranscriptEffectivePermissions::*permission)
{
    return transcript.access && transcript.access->effectivePermissions
        && !(*transcript.access->effectivePermissions.*permission);
}

} // namespace

LibraryPanel::LibraryPanel(TranscriptListViewModel &list, WorkspaceShellState &state, QSettings &settings,
                           QUrl webAppOrigin, Clock &clock, QObject *parent)
    : QObject(parent)
    , openURL([](const QUrl &address) { return isBrowsableAddress(address) && QDesktopServices::openUrl(address); })
    , m_list(list)
    , m_state(state)
    , m_settings(settings)
    , m_webAppOrigin(std::move(webAppOrigin))
    , m_clock(clock)
{
    m_collectionsMenuMinimized = settings.value(QLatin1String(collectionsMenuMinimizedKey), false).toBool();
    m_model = new LibraryPanelModel(*this, list, state, this);
    connect(&state, &WorkspaceShellState::sidebarSelectionChanged, this, &LibraryPanel::applySidebarSelection);
}

LibraryPanel::~LibraryPanel() = default;

QWidget *LibraryPanel::makeList()
{
    return new LibraryPanelView(*this);
}

void LibraryPanel::setCollectionsMenuMinimized(bool minimized)
{
    if (m_collectionsMenuMinimized == minimized)
        return;
    m_collectionsMenuMinimized = minimized;
    m_settings.setValue(QLatin1String(collectionsMenuMinimizedKey), minimized);
    m_settings.sync();
    Q_EMIT isCollectionsMenuMinimizedChanged(minimized);
}

void LibraryPanel::setRenamingTranscript(std::optional<TranscriptSummary> transcript)
{
    if (m_renamingTranscript == transcript)
        return;
    m_renamingTranscript = std::move(transcript);
    Q_EMIT renamingTranscriptChanged();
}

void LibraryPanel::setDeleteConfirmationTranscript(std::optional<TranscriptSummary> transcript)
{
    if (m_deleteConfirmation == transcript)
        return;
    m_deleteConfirmation = std::move(transcript);
    Q_EMIT deleteConfirmationTranscriptChanged();
}

void LibraryPanel::setTranscriptDetailsDraft(std::optional<TranscriptSummary> transcript)
{
    if (m_detailsDraft == transcript)
        return;
    m_detailsDraft = std::move(transcript);
    Q_EMIT transcriptDetailsDraftChanged();
}

const QList<TranscriptSummary> &LibraryPanel::visibleTranscripts() const
{
    return m_list.searchQuery().isEmpty() ? m_list.transcripts() : m_list.searchResults();
}

std::optional<QUrl> LibraryPanel::webAppURL(const QString &transcriptUuid) const
{
    return webAppTranscriptAddress(m_webAppOrigin, transcriptUuid, m_list.workspaceStore().organizationWorkspaceUUID());
}

void LibraryPanel::openSearchResult(const AskCitation &citation)
{
    if (searchResultOpener)
        searchResultOpener(citation);
}

bool LibraryPanel::isSelectedTranscript(const TranscriptSummary &transcript) const
{
    if (const auto &summary = m_list.selectedTranscriptSummary())
        return summary->uuid == transcript.uuid;
    if (const auto &detail = m_list.selectedTranscriptDetail())
        return detail->uuid == transcript.uuid;
    if (const auto &id = m_list.selectedTranscriptId())
        return *id == transcript.recordId;
    return false;
}

QCoro::Task<void> LibraryPanel::toggleStarTask(TranscriptSummary transcript)
{
    co_await m_list.toggleStar(std::move(transcript));
}

TranscriptSummary LibraryPanel::latestSummary(const TranscriptSummary &transcript) const
{
    if (const auto &selected = m_list.selectedTranscriptSummary(); selected && selected->uuid == transcript.uuid)
        return *selected;
    for (const auto *rows : {&m_list.searchResults(), &m_list.transcripts()})
        for (const TranscriptSummary &row : *rows)
            if (row.uuid == transcript.uuid)
                return row;
    return transcript;
}

void LibraryPanel::showAsk()
{
    m_state.showAsk();
}

void LibraryPanel::selectSection(int section)
{
    switch (LibrarySection(section)) {
    case LibrarySection::AllTranscripts:
        m_state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::AllTranscripts, {}});
        return;
    case LibrarySection::Favourites:
        m_state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Favourites, {}});
        return;
    case LibrarySection::Uncategorized:
        for (const TranscriptCollection &collection : m_list.collections())
            if (collection.isDefault) {
                selectCollection(collection);
                return;
            }
        return;
    }
}

void LibraryPanel::selectCollection(const TranscriptCollection &collection)
{
    m_state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Collection, collection.uuid});
}

void LibraryPanel::openCollectionEditor(const std::optional<TranscriptCollection> &collection)
{
    Q_EMIT collectionEditorRequested(collection);
}

void LibraryPanel::toggleRecentExpanded()
{
    m_state.setRecentExpanded(!m_state.isRecentExpanded());
}

void LibraryPanel::loadMore()
{
    startTask(this, m_list.loadMore());
}

void LibraryPanel::applySidebarSelection()
{
    const auto selection = m_state.sidebarSelection();
    if (!selection)
        return;
    switch (selection->kind) {
    case SidebarSelection::Kind::AllTranscripts:
        startTask(this, selectFilter(m_list, std::nullopt, false));
        return;
    case SidebarSelection::Kind::Favourites:
        startTask(this, selectFilter(m_list, std::nullopt, true));
        return;
    case SidebarSelection::Kind::Collection:
        for (const TranscriptCollection &collection : m_list.collections())
            if (collection.uuid == selection->id) {
                startTask(this, selectFilter(m_list, collection, false));
                return;
            }
        return;
    case SidebarSelection::Kind::Transcript:
        selectInListModel(selection->id);
        return;
    case SidebarSelection::Kind::Ask:
    case SidebarSelection::Kind::Calendar:
        return;
    }
}

void LibraryPanel::selectInListModel(const QString &recordId)
{
    if (const auto &selected = m_list.selectedTranscriptSummary(); selected && selected->recordId == recordId)
        return;
    for (const auto *rows : {&m_list.searchResults(), &m_list.transcripts()})
        for (const TranscriptSummary &row : *rows)
            if (row.recordId == recordId) {
                m_list.selectTranscript(row, false);
                return;
            }
}

void LibraryPanel::selectTranscript(const TranscriptSummary &transcript)
{
    m_state.library().close();
    m_state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, transcript.recordId});
    // Selecting the same transcript again leaves the selection unchanged, so no reaction runs.
    selectInListModel(transcript.recordId);
}

void LibraryPanel::showDetails(const TranscriptSummary &transcript)
{
    selectInListModel(transcript.recordId);
    setTranscriptDetailsDraft(transcript);
}

void LibraryPanel::openInBrowser(const TranscriptSummary &transcript)
{
    if (const auto address = webAppURL(transcript.uuid); address && openURL)
        openURL(*address);
}

void LibraryPanel::rename(const TranscriptSummary &transcript)
{
    const TranscriptSummary latest = latestSummary(transcript);
    if (permissionsDeny(latest, &TranscriptEffectivePermissions::edit))
        return;
    setRenamingTranscript(latest);
}

void LibraryPanel::toggleStar(const TranscriptSummary &transcript)
{
    startTask(this, toggleStarTask(transcript));
}

void LibraryPanel::assignCollection(const TranscriptSummary &transcript,
                                    const std::optional<TranscriptCollection> &collection)
{
    auto task = m_list.assignCollection(transcript, collection);
    QCoro::connect(std::move(task), this, [](bool) {});
}

void LibraryPanel::archive(const TranscriptSummary &transcript)
{
    if (m_renamingTranscript && m_renamingTranscript->recordId == transcript.recordId)
        setRenamingTranscript(std::nullopt);
    startTask(this, m_list.archiveTranscript(transcript));
}

void LibraryPanel::requestDelete(const TranscriptSummary &transcript)
{
    if (permissionsDeny(transcript, &TranscriptEffectivePermissions::remove))
        return;
    setDeleteConfirmationTranscript(transcript);
}

void LibraryPanel::exportTranscript(const TranscriptSummary &transcript, TranscriptExportDestination destination)
{
    Q_EMIT exportRequested(transcript, destination);
}

RenameTextSheet *LibraryPanel::makeRenameSheet(QWidget *window)
{
    if (!m_renamingTranscript)
        return nullptr;
    const TranscriptSummary transcript = *m_renamingTranscript;
    QPointer<LibraryPanel> self(this);
    auto *sheet = new RenameTextSheet(
        window, localizedText(QStringLiteral("transcript.rename.title"), QStringLiteral("Rename transcript")),
        localizedText(QStringLiteral("transcript.rename.name"), QStringLiteral("Transcript title")),
        transcript.displayTitle(),
        [self, transcript](QString name) { return renameThroughPanel(self, transcript, std::move(name)); });
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { setRenamingTranscript(std::nullopt); });
    return sheet;
}

TranscriptDetailsSheet *LibraryPanel::makeDetailsSheet(QWidget *window)
{
    if (!m_detailsDraft)
        return nullptr;
    // The row may have changed since details were asked for (renamed, starred, filed).
    const TranscriptSummary summary = latestSummary(*m_detailsDraft);
    auto *sheet = new TranscriptDetailsSheet(window, summary, std::nullopt, false, std::nullopt);
    const auto follow = [this, sheet, summary] {
        if (isSelectedTranscript(summary))
            sheet->update(m_list.selectedTranscriptDetail(), m_list.isDetailLoading(), m_list.detailErrorMessage());
        else
            sheet->update(std::nullopt, false, std::nullopt);
    };
    follow();
    for (auto changed : {&TranscriptListViewModel::selectedTranscriptDetailChanged,
                         &TranscriptListViewModel::isDetailLoadingChanged,
                         &TranscriptListViewModel::detailErrorMessageChanged,
                         &TranscriptListViewModel::selectedTranscriptSummaryChanged})
        connect(&m_list, changed, sheet, follow);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this] { setTranscriptDetailsDraft(std::nullopt); });
    return sheet;
}

QCoro::Task<void> LibraryPanel::saveRename(TranscriptSummary transcript, QString name)
{
    auto task = m_list.renameTranscript(latestSummary(transcript), std::move(name));
    co_await std::move(task);
}

void LibraryPanel::copyLink(const TranscriptSummary &transcript)
{
    const auto address = TranscriptContextActions::shareAddress(transcript, m_webAppOrigin);
    if (!address)
        return;
    QGuiApplication::clipboard()->setText(address->toString(QUrl::FullyEncoded));
    Q_EMIT toastRequested(localizedText(QStringLiteral("transcript.share.link_copied"), QStringLiteral("Link copied")));
}

void LibraryPanel::emailLink(const TranscriptSummary &transcript)
{
    const auto address = TranscriptContextActions::shareAddress(transcript, m_webAppOrigin);
    if (!address)
        return;
    EmailLinkComposer::compose(transcript.displayTitle(), address->toString(QUrl::FullyEncoded));
}

TranscriptContextActions LibraryPanel::contextActions(const TranscriptSummary &transcript)
{
    LibraryPanel *panel = this;
    const TranscriptSummary t = transcript;
    TranscriptContextActions actions;
    actions.transcript = t;
    actions.collections = m_list.collections();
    actions.webAppOrigin = m_webAppOrigin;
    actions.onShowDetails = [panel, t] { panel->showDetails(t); };
    actions.onOpenInBrowser = [panel, t] { panel->openInBrowser(t); };
    actions.onRename = [panel, t] { panel->rename(t); };
    actions.onToggleStar = [panel, t] { panel->toggleStar(t); };
    actions.onAssignCollection = [panel, t](std::optional<TranscriptCollection> collection) {
        panel->assignCollection(t, collection);
    };
    actions.onArchive = [panel, t] { panel->archive(t); };
    actions.onDelete = [panel, t] { panel->requestDelete(t); };
    actions.onExport = [panel, t](TranscriptExportDestination destination) { panel->exportTranscript(t, destination); };
    actions.onCopyLink = [panel, t] { panel->copyLink(t); };
    actions.onEmailLink = [panel, t] { panel->emailLink(t); };
    return actions;
}


} // namespace quendel
