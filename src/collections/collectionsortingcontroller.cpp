/*
 * Keeps one pending sorting proposal on show and sends the user's answer to the service. refresh
 * fetches the pending list and picks the first proposal not deferred; resolve sends the choice
 * and, once it is accepted or found stale, drops the proposal through later. Both note the cache
 * scope key before their request and compare it afterwards, so a result for a former scope only
 * clears the busy flag. Because the controller can be destroyed while a coroutine waits, a
 * QPointer is checked before members are touched again.
 */
#include "collections/collectionsortingcontroller.h"

#include "api/apiclient.h"
#include "api/apierror.h"
#include "api/endpoints/sortingendpoints.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/collectionschangenotice.h"

#include <QPointer>
#include <algorithm>

namespace quendel {

CollectionSortingController::CollectionSortingController(APIClient &apiClient, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
{
}

void CollectionSortingController::reset()
{
    // The refreshing and saving flags are left alone here: a call still in flight clears its own
    // flag when it resumes.
    setProposal(std::nullopt);
    setError(std::nullopt);
    m_deferred.clear();
    m_revision.reset();
    m_context = m_apiClient.cacheScopeKey();
}

QCoro::Task<void> CollectionSortingController::refresh()
{
    if (m_refreshing)
        co_return;
    // State from another scope is dropped before fetching, so its deferrals and revision can't
    // affect the new answer.
    if (m_apiClient.cacheScopeKey() != m_context)
        reset();
    const QString key = m_context;
    const CancellationToken lifetime = m_lifetime.token();
    QPointer<CollectionSortingController> self(this);
    // Set before the first suspension, so an overlapping call returns at once. The exits below
    // must clear it while the controller lives, or later refreshes would be skipped.
    m_refreshing = true;
    std::optional<SortingPendingResponse> response;
    try {
        auto fetching = fetchPendingSorting(m_apiClient, lifetime);
        response = co_await std::move(fetching);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // A failed fetch leaves the proposal and the known revision as they were.
    if (!response || m_apiClient.cacheScopeKey() != key) {
        m_refreshing = false;
        co_return;
    }
    // The first answer after a reset has nothing to compare with and is only recorded. After that,
    // revision "a" followed by "b" is announced, "a" followed by "a" is not.
    if (m_revision && *m_revision != response->collectionRevision)
        postCollectionsDidChange(nullptr);
    m_revision = response->collectionRevision;
    if (m_proposal) {
        const QString shown = m_proposal->id;
        const bool stillPending = std::any_of(response->proposals.cbegin(), response->proposals.cend(),
                                              [&shown](const SortingProposal &proposal) { return proposal.id == shown; });
        // The shown proposal is no longer pending, so it goes together with its error, and the
        // search below can pick another.
        if (!stillPending) {
            setProposal(std::nullopt);
            setError(std::nullopt);
        }
    }
    if (!m_proposal) {
        const auto next = std::find_if(response->proposals.cbegin(), response->proposals.cend(),
                                       [this](const SortingProposal &proposal) { return !m_deferred.contains(proposal.id); });
        // With p1 deferred and p1, p2 pending, p2 is shown; if everything is deferred, nothing is.
        // The signal goes out in either case.
        setProposal(next == response->proposals.cend() ? std::nullopt : std::optional(*next), true);
    }
    m_refreshing = false;
}

void CollectionSortingController::later()
{
    // The id stays deferred until reset, so following refreshes pass over it.
    if (m_proposal)
        m_deferred.insert(m_proposal->id);
    setProposal(std::nullopt);
    setError(std::nullopt);
}

QCoro::Task<void> CollectionSortingController::resolve(QString action, QSet<QString> selected)
{
    if (!m_proposal || m_isSaving)
        co_return;
    const QString key = m_apiClient.cacheScopeKey();
    // The shown proposal belongs to a former scope, so it is cleared and nothing is sent.
    if (key != m_context) {
        reset();
        co_return;
    }
    // Copied because the member can change or be emptied while the request is awaited.
    const SortingProposal proposal = *m_proposal;
    const CancellationToken lifetime = m_lifetime.token();
    QPointer<CollectionSortingController> self(this);
    setSaving(true);
    setError(std::nullopt);
    const bool applying = action == QStringLiteral("apply");
    SortingResolution resolution;
    resolution.action = action;
    if (applying) {
        resolution.collectionUuids = QStringList(selected.cbegin(), selected.cend());
        // QSet has no defined iteration order; sorting gives the same selection the same request.
        std::sort(resolution.collectionUuids.begin(), resolution.collectionUuids.end());
    }
    resolution.baseCollectionsRevision = proposal.baseCollectionsRevision;
    std::exception_ptr failure;
    try {
        auto resolving = resolveSortingProposal(m_apiClient, proposal.id, resolution, lifetime);
        co_await std::move(resolving);
    } catch (...) {
        // co_await is not allowed inside a catch handler, and the stale case below needs it, so
        // the exception is kept and handled afterwards.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (m_apiClient.cacheScopeKey() != key) {
        setSaving(false);
        co_return;
    }
    if (!failure) {
        // Deferring also serves for a finished proposal: a refresh that still lists its id won't
        // show it again.
        later();
        if (applying)
            postCollectionsDidChange(nullptr);
        setSaving(false);
        co_return;
    }
    if (isStaleStateRejection(failure)) {
        // Saving stays true until the refresh ends, which blocks another resolve meanwhile. If a
        // refresh is already running, this one returns immediately.
        later();
        auto refreshing = refresh();
        co_await std::move(refreshing);
        if (self)
            setSaving(false);
        co_return;
    }
    // A cancelled request shows no message. After other failures the proposal remains, so the user
    // can try again.
    if (!isCancellation(failure))
        setError(localizedEnglishText("Could not save this choice. Please try again."));
    setSaving(false);
}

void CollectionSortingController::setProposal(const std::optional<SortingProposal> &proposal, bool tellAlways)
{
    // tellAlways lets refresh signal even when the value is unchanged.
    if (proposal == m_proposal && !tellAlways)
        return;
    m_proposal = proposal;
    Q_EMIT proposalChanged();
}

void CollectionSortingController::setSaving(bool saving)
{
    if (saving == m_isSaving)
        return;
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}

void CollectionSortingController::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

} // namespace quendel
