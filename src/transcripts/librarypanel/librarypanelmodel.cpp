/*
 * Flattens the library into one list of rows and answers the roles that views and the delegate
 * read from them. A rebuild decides only which rows exist, storing a kind and, where needed, a
 * section or a position in the source list; texts, counts and selection are looked up in the list
 * model, the panel and the shell state when data is asked for. Content changes reset the whole
 * model, whereas a selection change just announces new data for the existing rows. Because rows
 * hold positions and not copies, the lookups check them against the current lists before use.
 */
#include "transcripts/librarypanel/librarypanelmodel.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "collections/collectionicon.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "transcripts/librarypanel/transcriptrowtext.h"
#include "ui/design/plaintext.h"

#include <QLocale>

namespace quendel {

namespace {

using Kind = LibraryPanelItemKind;

// Formats with the default locale's digit grouping, so 1234 reads "1,234" in US English. An
// unknown count gives an empty string, while a known zero still shows as "0".
QString groupedCount(const std::optional<qint64> &count)
{
    return count ? QLocale().toString(*count) : QString();
}

} // namespace

// Builds the row unselected, not hovered and without an icon. The delegate fills those in for
// painting; collectionData uses the row as it is for its tool tip and count text.
WorkspaceCollectionRow collectionRow(const TranscriptCollection &collection)
{
    return {{collection.displayName(), collection.canEdit, collection.transcriptsCount, collection.creatorName},
            false,
            0,
            {}};
}

// The first rebuild runs inside the constructor and already asks the panel for its folded state
// and visible transcripts, so the panel must be able to answer both before it creates the model.
LibraryPanelModel::LibraryPanelModel(LibraryPanel &panel, TranscriptListViewModel &list, WorkspaceShellState &state,
                                     QObject *parent)
    : QAbstractListModel(parent)
    , m_panel(panel)
    , m_list(list)
    , m_state(state)
{
    using L = TranscriptListViewModel;
    // The signals sit in one initializer list and therefore must share a single signature. One
    // operation that emits several of them causes as many rebuilds.
    for (auto changed : {&L::transcriptsChanged, &L::searchResultsChanged, &L::searchQueryChanged, &L::isLoadingChanged,
                         &L::isLoadingMoreChanged, &L::hasMoreChanged, &L::errorMessageChanged,
                         &L::searchErrorMessageChanged, &L::collectionsChanged, &L::isCollectionsLoadingChanged,
                         &L::collectionsErrorMessageChanged, &L::favouritesOnlyChanged, &L::selectedCollectionUUIDChanged,
                         &L::allTranscriptsCountChanged})
        connect(&list, changed, this, &LibraryPanelModel::rebuild);
    connect(&state, &WorkspaceShellState::isRecentExpandedChanged, this, &LibraryPanelModel::rebuild);
    // Selection takes its own path: a model reset makes Qt views drop their current item, which
    // should not happen each time the user picks a row.
    connect(&state, &WorkspaceShellState::sidebarSelectionChanged, this, &LibraryPanelModel::selectionChanged);
    connect(&panel, &LibraryPanel::isCollectionsMenuMinimizedChanged, this, &LibraryPanelModel::rebuild);
    rebuild();
}

// Lays out the rows from top to bottom. With no default collection, two unfolded collections,
// three transcripts and more to load, rows 0 to 3 are Ask, the library heading and two sections, 4
// is the collections heading, 5 and 6 the collections, 7 the transcripts heading, 8 to 10 the
// transcripts and 11 the paging row.
void LibraryPanelModel::rebuild()
{
    beginResetModel();
    m_items.clear();
    m_items.push_back({Kind::AskEntry});
    m_items.push_back({Kind::LibraryHeading});
    m_items.push_back({Kind::SectionEntry, int(LibrarySection::AllTranscripts)});
    // The Uncategorized section stands for the default collection and takes its count and
    // selection from it, so it appears only while such a collection exists.
    if (defaultCollection())
        m_items.push_back({Kind::SectionEntry, int(LibrarySection::Uncategorized)});
    m_items.push_back({Kind::SectionEntry, int(LibrarySection::Favourites)});

    m_items.push_back({Kind::CollectionsHeading});
    if (!m_panel.isCollectionsMenuMinimized()) {
        const auto &collections = m_list.collections();
        // The progress row is for a first load; reloading with collections already present leaves
        // their rows in place.
        if (m_list.isCollectionsLoading() && collections.isEmpty())
            m_items.push_back({Kind::CollectionsProgress});
        // The stored index is the position in the full list, default collection included. With the
        // default at position 0, the first collection row holds index 1.
        for (int index = 0; index < collections.size(); ++index)
            if (!collections[index].isDefault)
                m_items.push_back({Kind::CollectionRow, index});
        // An error is added below the collections that are loaded and does not replace them.
        if (m_list.collectionsErrorMessage())
            m_items.push_back({Kind::CollectionsError});
    }

    m_items.push_back({Kind::TranscriptsHeading});
    if (m_state.isRecentExpanded()) {
        const auto &visible = m_panel.visibleTranscripts();
        // An empty list still gets one row: the loading text while a load runs, the empty state
        // otherwise. The paging row can follow it if the list model reports more.
        if (visible.isEmpty())
            m_items.push_back({m_list.isLoading() ? Kind::LoadingPlaceholder : Kind::EmptyPlaceholder});
        // The extra 2 leaves room for the paging row and the error line.
        m_items.reserve(m_items.size() + size_t(visible.size()) + 2);
        for (int index = 0; index < visible.size(); ++index)
            m_items.push_back({Kind::TranscriptRow, index});
        if (m_list.hasMore())
            m_items.push_back({Kind::PagingRow});
    }
    // Only the error of the current mode counts, the search's while a query is set and the list's
    // otherwise. The check stands outside the expanded block, so the error stays visible when the
    // transcripts are folded.
    const bool searching = !m_list.searchQuery().isEmpty();
    if (searching ? m_list.searchErrorMessage().has_value() : m_list.errorMessage().has_value())
        m_items.push_back({Kind::ListError});
    endResetModel();
}

void LibraryPanelModel::selectionChanged()
{
    // The previously selected row is not remembered, so all rows are announced, limited to the one
    // role that changed.
    if (!m_items.empty())
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
}

// A valid parent means a row of this flat list, and rows have no children.
int LibraryPanelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

// Returns a pointer into the panel's visible list, to be used at once and not kept, since a change
// to that list can invalidate it. Null for rows of another kind and for rows out of range.
const TranscriptSummary *LibraryPanelModel::transcriptAt(int row) const
{
    if (row < 0 || row >= rowCount() || m_items[size_t(row)].kind != Kind::TranscriptRow)
        return nullptr;
    const auto &visible = m_panel.visibleTranscripts();
    const int index = m_items[size_t(row)].index;
    // The visible list can shrink before the rebuild that follows has run; the stored position is
    // then past the end.
    return index < visible.size() ? &visible[index] : nullptr;
}

// Works like transcriptAt, with the stored position pointing into the unfiltered collections list.
const TranscriptCollection *LibraryPanelModel::collectionAt(int row) const
{
    if (row < 0 || row >= rowCount() || m_items[size_t(row)].kind != Kind::CollectionRow)
        return nullptr;
    const auto &collections = m_list.collections();
    const int index = m_items[size_t(row)].index;
    return index < collections.size() ? &collections[index] : nullptr;
}

// Gives the first row of the kind, or -1 when there is none. For kinds with several rows, such as
// sections, this is the topmost one.
int LibraryPanelModel::rowOf(LibraryPanelItemKind kind) const
{
    for (size_t row = 0; row < m_items.size(); ++row)
        if (m_items[row].kind == kind)
            return int(row);
    return -1;
}

// Searches the rows, not the source list, so a transcript hidden by folding gives -1 even though
// it is loaded.
int LibraryPanelModel::rowOfTranscript(const QString &recordId) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (const TranscriptSummary *transcript = transcriptAt(row); transcript && transcript->recordId == recordId)
            return row;
    return -1;
}

// Finds the row to treat as current, or -1 when nothing is selected or the selected item has no
// row, for instance a collection while the collections are folded.
int LibraryPanelModel::selectedRow() const
{
    const std::optional<SidebarSelection> selection = m_state.sidebarSelection();
    if (!selection)
        return -1;
    if (selection->kind == SidebarSelection::Kind::Transcript)
        return rowOfTranscript(selection->id);
    // Every other selection is an item above the transcripts.
    for (int row = 0; row < rowCount() && kind(row) != Kind::TranscriptsHeading; ++row)
        if (data(index(row), SelectedRole).toBool())
            return row;
    return -1;
}

// Returns the first collection marked as default, as a pointer into the list model's collections,
// or null when none is marked.
const TranscriptCollection *LibraryPanelModel::defaultCollection() const
{
    for (const TranscriptCollection &collection : m_list.collections())
        if (collection.isDefault)
            return &collection;
    return nullptr;
}

// With no selection at all the optional compares unequal to any value, so the answer is false.
bool LibraryPanelModel::isSelected(const SidebarSelection &selection) const
{
    return m_state.sidebarSelection() == selection;
}

// Favourites win over a selected collection, and "Recent" is the title when neither applies. A
// search query does not change it.
QString LibraryPanelModel::transcriptsHeadingTitle() const
{
    if (m_list.favouritesOnly())
        return localizedText(QStringLiteral("transcripts.favourites"), QStringLiteral("Favourites"));
    if (const auto collection = m_list.selectedCollection())
        return collection->displayName();
    return localizedText(QStringLiteral("workspace.transcripts.recent"), QStringLiteral("Recent"));
}

// Roles a kind does not support yield an invalid QVariant, which readers convert to an empty
// string, false or 0. The delegate relies on this when it reads optional roles.
QVariant LibraryPanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Item &item = m_items[size_t(index.row())];
    // Answered before the switch because the delegate needs the kind of every row to measure and
    // draw it.
    if (role == KindRole)
        return int(item.kind);
    switch (item.kind) {
    case Kind::AskEntry:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return QStringLiteral("Ask Quendel");
        case SymbolRole:
            return QStringLiteral("sparkles");
        case SelectedRole:
            return m_state.isAskSelected();
        case AssistantRole:
            return true;
        }
        return {};
    case Kind::LibraryHeading:
        return role == Qt::DisplayRole ? localizedText(QStringLiteral("workspace.library"), QStringLiteral("Library"))
                                       : QVariant();
    case Kind::SectionEntry:
        return sectionData(LibrarySection(item.index), role);
    case Kind::CollectionsHeading:
        if (role == Qt::DisplayRole)
            return localizedText(QStringLiteral("collections.title"), QStringLiteral("Collections"));
        // The panel stores the folded state, so the role reports its opposite.
        if (role == ExpandedRole)
            return !m_panel.isCollectionsMenuMinimized();
        return {};
    case Kind::CollectionRow:
        if (const TranscriptCollection *collection = collectionAt(index.row()))
            return collectionData(*collection, role);
        return {};
    case Kind::CollectionsError:
        return role == Qt::DisplayRole ? m_list.collectionsErrorMessage().value_or(QString()) : QVariant();
    case Kind::TranscriptsHeading:
        if (role == Qt::DisplayRole)
            return transcriptsHeadingTitle();
        if (role == ExpandedRole)
            return m_state.isRecentExpanded();
        return {};
    case Kind::LoadingPlaceholder:
        return role == Qt::DisplayRole
            ? localizedText(QStringLiteral("transcripts.loading"), QStringLiteral("Loading transcripts..."))
            : QVariant();
    case Kind::EmptyPlaceholder: {
        // The wording checks for a search first: an empty search inside a collection says "No
        // matches found", not that the collection is empty.
        const bool searching = !m_list.searchQuery().isEmpty();
        const bool inCollection = m_list.selectedCollection().has_value();
        if (role == SymbolRole)
            return QStringLiteral("magnifyingglass");
        if (role == Qt::DisplayRole) {
            if (searching)
                return localizedText(QStringLiteral("transcripts.empty.no_matches"), QStringLiteral("No matches found"));
            return inCollection ? localizedText(QStringLiteral("transcripts.empty.none"), QStringLiteral("No transcripts"))
                                : localizedText(QStringLiteral("transcripts.empty.none_yet"),
                                                QStringLiteral("No transcripts yet"));
        }
        if (role == SubtitleRole) {
            if (searching)
                return localizedText(QStringLiteral("transcripts.empty.search_subtitle"),
                                     QStringLiteral("Try a different keyword."));
            return inCollection ? localizedText(QStringLiteral("transcripts.empty.collection_subtitle"),
                                                QStringLiteral("This collection does not have any transcripts yet."))
                                : localizedText(QStringLiteral("transcripts.empty.record_subtitle"),
                                                QStringLiteral("Record a session to see it listed here."));
        }
        return {};
    }
    case Kind::TranscriptRow:
        if (const TranscriptSummary *transcript = transcriptAt(index.row()))
            return transcriptData(*transcript, role);
        return {};
    case Kind::PagingRow:
        // The row exists whenever more can be loaded; this role tells whether a page is being
        // fetched right now, which is when the delegate draws the spinner.
        return role == BusyRole ? QVariant(m_list.isLoadingMore()) : QVariant();
    case Kind::ListError:
        // Chooses between the two messages by the same test as rebuild. If the message has been
        // cleared in the meantime, the text is empty.
        if (role == Qt::DisplayRole)
            return (m_list.searchQuery().isEmpty() ? m_list.errorMessage() : m_list.searchErrorMessage())
                .value_or(QString());
        return {};
    case Kind::CollectionsProgress:
        return {};
    }
    return {};
}

QVariant LibraryPanelModel::sectionData(LibrarySection section, int role) const
{
    switch (role) {
    case SectionRole:
        return int(section);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (section) {
        case LibrarySection::AllTranscripts:
            return localizedText(QStringLiteral("transcripts.all"), QStringLiteral("All Transcripts"));
        case LibrarySection::Uncategorized:
            return localizedText(QStringLiteral("transcripts.uncategorized"), QStringLiteral("Uncategorized"));
        case LibrarySection::Favourites:
            return localizedText(QStringLiteral("transcripts.favourites"), QStringLiteral("Favourites"));
        }
        return {};
    case SymbolRole:
        switch (section) {
        case LibrarySection::AllTranscripts:
            return QStringLiteral("square.on.square");
        case LibrarySection::Uncategorized:
            return QStringLiteral("tray");
        case LibrarySection::Favourites:
            return QStringLiteral("star");
        }
        return {};
    // All Transcripts shows the list model's total, Uncategorized the default collection's count.
    // Favourites has no count and returns an empty string.
    case TrailingRole:
        if (section == LibrarySection::AllTranscripts)
            return groupedCount(m_list.allTranscriptsCount());
        if (section == LibrarySection::Uncategorized)
            if (const TranscriptCollection *collection = defaultCollection())
                return groupedCount(collection->transcriptsCount);
        return QString();
    case SelectedRole:
        switch (section) {
        case LibrarySection::AllTranscripts:
            return isSelected({SidebarSelection::Kind::AllTranscripts, {}});
        case LibrarySection::Uncategorized:
            // Uncategorized counts as selected when the default collection is. Rebuild gives
            // default collections no row of their own, so the selection is not shown twice.
            if (const TranscriptCollection *collection = defaultCollection())
                return isSelected({SidebarSelection::Kind::Collection, collection->uuid});
            return false;
        case LibrarySection::Favourites:
            return isSelected({SidebarSelection::Kind::Favourites, {}});
        }
        return false;
    }
    return {};
}

QVariant LibraryPanelModel::collectionData(const TranscriptCollection &collection, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return collection.displayName();
    case Qt::ToolTipRole:
        // Tool tip and count text come from the same row type the delegate paints, which keeps the
        // wording equal in both places.
        return collectionRow(collection).toolTip();
    case SymbolRole:
        return CollectionIcon::systemImageName(collection.icon);
    case TrailingRole:
        return collectionRow(collection).countText();
    case SelectedRole:
        return isSelected({SidebarSelection::Kind::Collection, collection.uuid});
    case EditableRole:
        // A collection that does not say whether it can be edited is treated as editable.
        return collection.canEdit.value_or(true);
    }
    return {};
}

QVariant LibraryPanelModel::transcriptData(const TranscriptSummary &transcript, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return transcript.displayTitle();
    case Qt::ToolTipRole:
        // Qt tool tips treat text that looks like HTML as rich text, so the text passes through
        // plainRichText instead of being handed over raw.
        return plainRichText(transcriptrowtext::toolTip(transcript, m_panel.timeZone()));
    case SelectedRole:
        // Selection is matched by record id, the same key rowOfTranscript searches for; switching
        // only one of them to another id would separate the highlighted row from the one
        // selectedRow finds.
        return isSelected({SidebarSelection::Kind::Transcript, transcript.recordId});
    }
    return {};
}

} // namespace quendel
