#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptsummary.h"
#include "ui/navigation/workspaceshellstate.h"
#include "ui/shell/workspacecollectionrow.h"

#include <QAbstractListModel>
#include <QList>
#include <vector>

namespace quendel {

class LibraryPanel;
class TranscriptListViewModel;

/// The kinds of item the library panel lists, top to bottom.
enum class LibraryPanelItemKind {
    AskEntry,            ///< "Ask Quendel"
    LibraryHeading,      ///< "Library"
    SectionEntry,        ///< All Transcripts, Uncategorized, Favourites
    CollectionsHeading,  ///< "Collections" (folds the list) with the create button
    CollectionsProgress, ///< collections loading while none is known
    CollectionRow,       ///< one collection that is not the default one
    CollectionsError,    ///< the collections' load failure
    TranscriptsHeading,  ///< "Recent", "Favourites" or the collection's name (folds the list)
    LoadingPlaceholder,  ///< "Loading transcripts..."
    EmptyPlaceholder,    ///< the empty state's title and subtitle
    TranscriptRow,       ///< one transcript
    PagingRow,           ///< the row that loads the next page when it comes into view
    ListError,           ///< the list's load or search failure; shown even while the list is folded
};

/// The sidebar's row of `collection`, not selected and at rest; the list's delegate gives it its
/// state and icon when it draws it.
WorkspaceCollectionRow collectionRow(const TranscriptCollection &collection);

/// The sections of the library heading.
enum class LibrarySection { AllTranscripts, Uncategorized, Favourites };

/// The library panel's items as one flat list: every entry, heading, collection, transcript and
/// state line is one row, so the panel is one item view however many transcripts there are.
/// It follows the transcript list model, the window's shell state and the panel's own settings,
/// and holds nothing of its own beyond the order of the items.
///
/// Roles (besides `Qt::DisplayRole`, the item's title, and `Qt::ToolTipRole`):
class LibraryPanelModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        /// `LibraryPanelItemKind`, as int.
        KindRole = Qt::UserRole + 1,
        /// The leading symbol's name (entries, collections, the empty state).
        SymbolRole,
        /// The trailing text: a grouped count, or empty.
        TrailingRole,
        /// Entries, collections and transcripts: the window's selection is this item.
        SelectedRole,
        /// The Ask entry: drawn in the assistant's colours.
        AssistantRole,
        /// The empty state's second line.
        SubtitleRole,
        /// Foldable headings: the list below is shown.
        ExpandedRole,
        /// The paging row: the next page is loading.
        BusyRole,
        /// Collection rows: the collection's settings may be opened.
        EditableRole,
        /// Section entries: `LibrarySection`, as int.
        SectionRole,
    };

    LibraryPanelModel(LibraryPanel &panel, TranscriptListViewModel &list, WorkspaceShellState &state,
                      QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    LibraryPanelItemKind kind(int row) const { return m_items[size_t(row)].kind; }
    /// The transcript of a transcript row, else null.
    const TranscriptSummary *transcriptAt(int row) const;
    /// The collection of a collection row, else null.
    const TranscriptCollection *collectionAt(int row) const;
    /// The row of the first item of `kind`, or -1.
    int rowOf(LibraryPanelItemKind kind) const;
    /// The row of the transcript with `recordId`, or -1.
    int rowOfTranscript(const QString &recordId) const;

    /// The row of the item that is the window's sidebar selection, or -1.
    int selectedRow() const;

    /// Rebuilds the items from the current state.
    void rebuild();

private:
    struct Item {
        LibraryPanelItemKind kind;
        /// The section, the collection's place in `collections`, or the transcript's in the visible list.
        int index = -1;
    };
    QVariant transcriptData(const TranscriptSummary &transcript, int role) const;
    QVariant sectionData(LibrarySection section, int role) const;
    QVariant collectionData(const TranscriptCollection &collection, int role) const;
    QString transcriptsHeadingTitle() const;
    /// The first collection marked default, if any.
    const TranscriptCollection *defaultCollection() const;
    bool isSelected(const SidebarSelection &selection) const;
    void selectionChanged();

    LibraryPanel &m_panel;
    TranscriptListViewModel &m_list;
    WorkspaceShellState &m_state;
    std::vector<Item> m_items;
};

} // namespace quendel
