#pragma once

#include "api/endpoints/sortingrecords.h"
#include "core/cancellationtoken.h"
#include "transcripts/library/collectionsortingcontrolling.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quendel {

class APIClient;

/// The sorting side the transcript list owns until the proposal review exists: it keeps the
/// pending proposals current and announces a changed collections revision. Main thread.
class PendingSortingRefresher : public QObject, public CollectionSortingControlling {
    Q_OBJECT
public:
    /// `apiClient` must outlive the refresher.
    explicit PendingSortingRefresher(APIClient &apiClient, QObject *parent = nullptr);
    ~PendingSortingRefresher() override;

    QCoro::Task<void> refresh() override;
    void reset() override;

    const QList<SortingProposal> &proposals() const { return m_proposals; }

Q_SIGNALS:
    void proposalsChanged();

private:
    APIClient &m_apiClient;
    QList<SortingProposal> m_proposals;
    std::optional<QString> m_collectionRevision;
    bool m_isRefreshing = false;
    /// Renewed by `reset`, so a refresh of the previous workspace applies nothing.
    ScopedCancellation m_generation;
};

} // namespace quendel
