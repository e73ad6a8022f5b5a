#include "transcripts/library/pendingsortingrefresher.h"

#include "api/apiclient.h"
#include "api/endpoints/sortingendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "transcripts/library/collectionschangenotice.h"

#include <QPointer>

namespace quendel {

PendingSortingRefresher::PendingSortingRefresher(APIClient &apiClient, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
{
}

PendingSortingRefresher::~PendingSortingRefresher() = default;

QCoro::Task<void> PendingSortingRefresher::refresh()
{
    if (m_isRefreshing)
        co_return;
    QPointer<PendingSortingRefresher> self(this);
    const CancellationToken generation = m_generation.token();
    m_isRefreshing = true;
    try {
        auto fetching = fetchPendingSorting(m_apiClient, generation);
        const SortingPendingResponse response = co_await std::move(fetching);
        if (!self || generation.isCancelled())
            co_return;
        m_isRefreshing = false;
        if (m_proposals != response.proposals) {
            m_proposals = response.proposals;
            Q_EMIT proposalsChanged();
        }
        const bool revisionChanged = m_collectionRevision && *m_collectionRevision != response.collectionRevision;
        m_collectionRevision = response.collectionRevision;
        if (revisionChanged)
            postCollectionsDidChange(this);
    } catch (const std::exception &error) {
        if (!self || generation.isCancelled())
            co_return;
        m_isRefreshing = false;
        if (!isCancellation(error))
            log(QStringLiteral("Failed to refresh sorting proposals: ") + errorText(error), AppLogLevel::Warning,
                QStringLiteral("collections"));
    }
}

void PendingSortingRefresher::reset()
{
    m_generation.renew();
    m_isRefreshing = false;
    m_collectionRevision.reset();
    if (!m_proposals.isEmpty()) {
        m_proposals.clear();
        Q_EMIT proposalsChanged();
    }
}

} // namespace quendel
