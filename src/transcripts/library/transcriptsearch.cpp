// The library search: under a library filter a local search of the loaded rows at once, otherwise a
// search of the whole workspace on the service once the text rests for 250 ms.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/endpoints/transcriptendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "transcripts/library/libraryutilities.h"
#include "transcripts/library/transcriptrowfilter.h"

namespace quendel {

void TranscriptListViewModel::setSearchText(const QString &text)
{
    update(m_searchText, text, &Self::searchTextChanged);
    const QString trimmed = text.trimmed();
    if (trimmed == m_lastTrimmedSearchText)
        return;
    m_lastTrimmedSearchText = trimmed;
    handleSearchTextChange(trimmed);
    m_pendingDebouncedText = trimmed;
    m_searchDebounce.start();
}

void TranscriptListViewModel::handleSearchTextChange(const QString &text)
{
    update(m_searchQuery, text, &Self::searchQueryChanged);
    if (text.isEmpty())
        clearSearch();
    else if (isLibraryFilterActive())
        applyLocalSearch(text);
}

void TranscriptListViewModel::handleDebouncedSearchText()
{
    if (m_pendingDebouncedText.isEmpty() || isLibraryFilterActive())
        return;
    startServerSearch(m_pendingDebouncedText);
}

void TranscriptListViewModel::startServerSearch(const QString &query)
{
    const QString trimmed = query.trimmed();
    cancel(m_searchTask);
    if (trimmed.isEmpty()) {
        clearSearch();
        return;
    }
    renewLatestOperationID(LatestOperation::Search);
    update(m_isSearching, true, &Self::isSearchingChanged);
    update(m_searchErrorMessage, std::nullopt, &Self::searchErrorMessageChanged);
    update(m_searchResults, QList<TranscriptSummary>(), &Self::searchResultsChanged);
    performSearch(trimmed, restart(m_searchTask));
}

QCoro::Task<void> TranscriptListViewModel::performSearch(QString query, CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    guard.watchingLatest(LatestOperation::Search);
    std::optional<QList<TranscriptSummary>> rows;
    std::exception_ptr failure;
    try {
        auto searching = searchTranscripts(m_apiClient, query, 1, searchResultsPerPage, token);
        rows = co_await std::move(searching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.holds())
        co_return; // superseded or cleared: the newer search owns the state
    if (rows) {
        update(m_searchResults, std::move(*rows), &Self::searchResultsChanged);
    } else {
        update(m_searchResults, QList<TranscriptSummary>(), &Self::searchResultsChanged);
        if (!isCancellation(failure)) {
            const QString text = errorText(failure);
            update(m_searchErrorMessage, text, &Self::searchErrorMessageChanged);
            log(QStringLiteral("Workspace-scoped search failed: ") + text, AppLogLevel::Error, QStringLiteral("search"));
        }
    }
    update(m_isSearching, false, &Self::isSearchingChanged);
}

void TranscriptListViewModel::clearSearch()
{
    cancel(m_searchTask);
    update(m_isSearching, false, &Self::isSearchingChanged);
    update(m_searchErrorMessage, std::nullopt, &Self::searchErrorMessageChanged);
    update(m_searchResults, QList<TranscriptSummary>(), &Self::searchResultsChanged);
    renewLatestOperationID(LatestOperation::Search);
}

void TranscriptListViewModel::applyLocalSearch(const QString &query)
{
    // A workspace-wide search still on its way would bring rows outside the filter: drop it.
    cancel(m_searchTask);
    renewLatestOperationID(LatestOperation::Search);
    update(m_isSearching, false, &Self::isSearchingChanged);
    update(m_searchErrorMessage, std::nullopt, &Self::searchErrorMessageChanged);
    update(m_searchResults, localSearchMatches(query), &Self::searchResultsChanged);
}

QList<TranscriptSummary> TranscriptListViewModel::localSearchMatches(const QString &query) const
{
    return matchTranscriptRows(m_transcripts, query);
}

void TranscriptListViewModel::refreshLocalSearchIfFiltered()
{
    if (isLibraryFilterActive() && !m_searchQuery.isEmpty())
        applyLocalSearch(m_searchQuery);
}

void TranscriptListViewModel::rerunSearchForFilter()
{
    if (m_searchQuery.isEmpty())
        return;
    if (isLibraryFilterActive())
        applyLocalSearch(m_searchQuery);
    else
        startServerSearch(m_searchQuery);
}

} // namespace quendel
