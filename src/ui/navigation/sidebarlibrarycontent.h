#pragma once

class QWidget;

namespace quendel {

/// The sidebar's scrolling list below the search button: the Ask entry, the library's sections
/// and collections, and the transcripts of the chosen section with their loading, empty, paging
/// and error states. The transcript library supplies it; every sidebar column (the split view's
/// and the library panel's) asks for a list of its own.
class SidebarLibraryContent {
public:
    virtual ~SidebarLibraryContent() = default;

    /// A new list for one column; the column takes ownership.
    virtual QWidget *makeList() = 0;
};

} // namespace quendel
