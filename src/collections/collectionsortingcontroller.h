#pragma once

#include "api/endpoints/sortingrecords.h"
#include "core/cancellationtoken.h"
#include "transcripts/library/collectionsortingcontrolling.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

namespace quendel {

class APIClient;

/// The service's pending sorting proposals of the current workspace, one shown at a time: the
/// first one not put off (`later`) in this run. Resolving sends the user's choice; a changed
/// collections revision is announced with "quendel.collectionsDidChange" (no sender). Everything
/// belongs to the API client's cache scope key: an answer for another workspace or session is
/// dropped. Main thread.
class CollectionSortingController : public QObject, public CollectionSortingControlling {
    Q_OBJECT
    Q_PROPERTY(std::optional<quendel::SortingProposal> proposal READ proposal NOTIFY proposalChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(std::optional<QString> error READ error NOTIFY errorChanged)
public:
    /// `apiClient` must outlive the controller.
    explicit CollectionSortingController(APIClient &apiClient, QObject *parent = nullptr);

    const std::optional<SortingProposal> &proposal() const { return m_proposal; }
    bool isSaving() const { return m_isSaving; }
    /// Why the last resolution failed.
    const std::optional<QString> &error() const { return m_error; }

    /// GET collection-sorting/pending; skipped while one runs; never throws.
    QCoro::Task<void> refresh() override;
    /// Forgets the proposal, the deferrals and the revision, and takes the current scope key.
    void reset() override;
    /// Puts the shown proposal off for this run.
    void later();
    /// Sends the shown proposal's resolution: "apply" with `selected` (sent sorted) or "dismiss".
    QCoro::Task<void> resolve(QString action, QSet<QString> selected);

Q_SIGNALS:
    /// Also emitted when a refresh assigns the same proposal again.
    void proposalChanged();
    void isSavingChanged();
    void errorChanged();

private:
    void setProposal(const std::optional<SortingProposal> &proposal, bool tellAlways = false);
    void setSaving(bool saving);
    void setError(const std::optional<QString> &error);

    APIClient &m_apiClient;
    std::optional<SortingProposal> m_proposal;
    bool m_isSaving = false;
    std::optional<QString> m_error;
    QSet<QString> m_deferred;
    QString m_context;
    std::optional<QString> m_revision;
    bool m_refreshing = false;
    ScopedCancellation m_lifetime;
};

} // namespace quendel
