#include "transcripts/library/libraryoperationguard.h"

#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"

namespace quendel {

LibraryOperationGuard::LibraryOperationGuard(TranscriptListViewModel &model, std::optional<CancellationToken> token)
    : m_model(&model)
    , m_token(std::move(token))
{
}

LibraryOperationGuard &LibraryOperationGuard::watchingContext()
{
    m_contextVersion = m_model->workspaceStore().contextVersion();
    return *this;
}

LibraryOperationGuard &LibraryOperationGuard::watchingLibraryFilter()
{
    m_libraryFilter = m_model->collectionSelectionID();
    return *this;
}

LibraryOperationGuard &LibraryOperationGuard::watchingLatest(LatestOperation operation)
{
    m_latestOperation = operation;
    m_latestId = m_model->latestOperationID(operation);
    return *this;
}

LibraryOperationGuard &LibraryOperationGuard::watchingSelection(QString transcriptID)
{
    m_selection = std::move(transcriptID);
    return *this;
}

bool LibraryOperationGuard::isLive() const
{
    return m_model && !(m_token && m_token->isCancelled());
}

bool LibraryOperationGuard::holds() const
{
    return isLive() && contextHolds() && libraryFilterHolds() && latestHolds() && selectionHolds();
}

bool LibraryOperationGuard::contextHolds() const
{
    return m_model && (!m_contextVersion || *m_contextVersion == m_model->workspaceStore().contextVersion());
}

bool LibraryOperationGuard::libraryFilterHolds() const
{
    return m_model && (!m_libraryFilter || *m_libraryFilter == m_model->collectionSelectionID());
}

bool LibraryOperationGuard::latestHolds() const
{
    return m_model && (!m_latestOperation || m_latestId == m_model->latestOperationID(*m_latestOperation));
}

bool LibraryOperationGuard::selectionHolds() const
{
    return m_model && (!m_selection || m_model->isTranscriptSelected(*m_selection));
}

} // namespace quendel
