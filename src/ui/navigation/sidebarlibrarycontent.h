#pragma once

#include <QObject>
#include <QString>
#include <optional>

class QWidget;

namespace quendel {

/// What the sidebar's list shows of the transcript library: its library section, the header and
/// rows of the recent list, its loading, empty, paging and error states. The transcript library
/// supplies it; every sidebar column (the split view's and the library panel's) builds its own
/// widgets from it and rebuilds them on `changed`.
class SidebarLibraryContent : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// The "Library" heading with its entries and the collections.
    virtual QWidget *makeLibrarySection() = 0;
    /// The label inside the recent header button.
    virtual QWidget *makeRecentHeaderLabel() = 0;
    /// The text shown while the first page loads ("Loading transcripts...").
    virtual QWidget *makeLoadingView() = 0;
    /// The message of an empty list.
    virtual QWidget *makeEmptyState() = 0;
    /// The transcripts listed: search results while a search is set, else the loaded ones.
    virtual int visibleTranscriptCount() const = 0;
    virtual QWidget *makeTranscriptRow(int index) = 0;
    /// The first page is loading.
    virtual bool isLoading() const = 0;
    /// Another page can be loaded.
    virtual bool hasMore() const = 0;
    /// The paging row's content (a small indicator while the next page loads).
    virtual QWidget *makeLoadMoreIndicator() = 0;
    /// Starts loading the next page; does nothing when none can load.
    virtual void loadMore() = 0;
    /// The list's error, shown even while the recent list is folded.
    virtual std::optional<QString> errorText() const = 0;

Q_SIGNALS:
    /// Anything above changed: columns rebuild their list.
    void changed();
};

} // namespace quendel
