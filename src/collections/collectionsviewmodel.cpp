/*
 * Keeps a list of collections in step with the service through coroutines that load, create and
 * edit. Each request notes the workspace context version before it is sent and compares it when
 * the answer arrives, so an answer for a workspace left meanwhile is not published. Since the
 * model can be destroyed during a wait, coroutines that use it afterwards hold a QPointer and test
 * it first. The published state is written through setters that signal only real changes.
 */
#include "collections/collectionsviewmodel.h"

#include "api/endpoints/collectionendpoints.h"
#include "core/clock.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"
#include "session/workspacestore.h"
#include "transcripts/library/collectionschangenotice.h"

#include <QPointer>
#include <QCoro/QCoroSignal>

namespace quendel {

CollectionsViewModel::CollectionsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, Clock &clock,
                                           QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
    , m_clock(clock)
{
    m_collectionChanges = connect(&NotificationHub::instance(), &NotificationHub::notified, this,
                                  [this](const QString &name, const QVariantMap &userInfo) {
                                      // The model's own announcement is skipped because save has
                                      // already brought the list up to date.
                                      if (name == Notifications::collectionsDidChange
                                          && collectionsChangeSender(userInfo) != this)
                                          reloadAfterForeignChange();
                                  });
}

CollectionsViewModel::~CollectionsViewModel()
{
    // Disconnecting here stops notifications before the members are destroyed; QObject's own
    // disconnect would come only after that.
    disconnect(m_collectionChanges);
}

QCoro::Task<void> CollectionsViewModel::reloadAfterForeignChange()
{
    auto loading = load();
    co_await std::move(loading);
}

// Runs passes until none asks for another. The flag is cleared before each pass, so a request made
// during the pass survives to the loop test. Callers turned away by the first check do not emit
// loadsSettled.
QCoro::Task<void> CollectionsViewModel::load()
{
    if (m_isLoading)
        co_return;
    QPointer<CollectionsViewModel> self(this);
    do {
        m_loadAgain = false;
        auto once = loadOnce();
        co_await std::move(once);
    } while (self && m_loadAgain);
    if (self)
        Q_EMIT loadsSettled();
}

QCoro::Task<void> CollectionsViewModel::loadOnce()
{
    const qint64 context = m_workspaceStore.contextVersion();
    const CancellationToken lifetime = m_lifetime.token();
    QPointer<CollectionsViewModel> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    try {
        auto fetching = fetchCollections(m_apiClient, lifetime);
        const CollectionsResponse response = co_await std::move(fetching);
        if (!self)
            co_return;
        if (m_workspaceStore.contextVersion() == context)
            setCollections(response.collections);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (!isCancellation(error) && m_workspaceStore.contextVersion() == context)
            setErrorMessage(errorText(error));
    }
    // Reached also when the result was dropped or the request failed, so the loading flag is
    // cleared on each path where the model still exists.
    setLoading(false);
}

void CollectionsViewModel::reset()
{
    setCollections({});
    setErrorMessage(std::nullopt);
    setBannerMessage(std::nullopt);
    setLoading(false);
    setSaving(false);
}

QCoro::Task<bool> CollectionsViewModel::save(std::optional<TranscriptCollection> collection, QString name,
                                             QString icon, QString color)
{
    name = name.trimmed();
    if (name.isEmpty()) {
        showBanner(localizedText(QStringLiteral("collection.error.empty_name"),
                                 QStringLiteral("Collection name cannot be empty.")));
        co_return false;
    }
    // Only an explicit false refuses the edit; creating a collection skips this check.
    if (collection && collection->canEdit == false) {
        showBanner(localizedText(QStringLiteral("workspace.permission.collection_edit_denied"),
                                 QStringLiteral("Only the collection owner or an allowed workspace role can edit this "
                                                "collection.")));
        co_return false;
    }
    if (m_isSaving)
        co_return false;
    const qint64 context = m_workspaceStore.contextVersion();
    const CancellationToken lifetime = m_lifetime.token();
    QPointer<CollectionsViewModel> self(this);
    setSaving(true);
    std::optional<CollectionMutationResponse> response;
    std::optional<QString> failure;
    try {
        auto saving = collection ? editCollection(m_apiClient, collection->uuid, name, icon, color, lifetime)
                                 : createCollection(m_apiClient, name, icon, color, lifetime);
        response = co_await std::move(saving);
    } catch (const std::exception &error) {
        if (!isCancellation(error))
            failure = errorText(error);
    }
    if (!self)
        co_return false;
    // A dropped or failed save ends here. The banner appears only for a real failure in the same
    // workspace; a cancelled request leaves both values empty and stays silent.
    if (m_workspaceStore.contextVersion() != context || !response) {
        if (failure && m_workspaceStore.contextVersion() == context)
            showBanner(*failure);
        setSaving(false);
        co_return false;
    }
    // An answer without a list means it has to be fetched. load() would return at once while
    // another load runs, so in that case a further pass is requested and awaited through
    // loadsSettled. The save counts as successful whatever that load's outcome, as the service has
    // already accepted the change.
    if (response->collections.isEmpty()) {
        if (m_isLoading) {
            // The running load may have been answered before the change reached the service.
            m_loadAgain = true;
            auto settled = qCoro(this, &CollectionsViewModel::loadsSettled);
            co_await std::move(settled);
        } else {
            auto loading = load();
            co_await std::move(loading);
        }
        if (!self)
            co_return false;
    } else {
        setCollections(response->collections);
    }
    postCollectionsDidChange(this);
    setSaving(false);
    co_return true;
}

void CollectionsViewModel::showBanner(const QString &text)
{
    // The renewed token separates this countdown from the previous banner's. When a banner shown
    // at 0 s is replaced at 3 s, the new text stays until 8 s instead of vanishing at 5 s.
    const CancellationToken timer = m_bannerTimer.renew();
    setBannerMessage(text);
    clearBannerLater(timer);
}

QCoro::Task<void> CollectionsViewModel::clearBannerLater(CancellationToken token)
{
    QPointer<CollectionsViewModel> self(this);
    try {
        auto sleeping = m_clock.sleep(bannerDuration, token);
        co_await std::move(sleeping);
    } catch (const std::exception &) {
        co_return;
    }
    if (self && !token.isCancelled())
        setBannerMessage(std::nullopt);
}

void CollectionsViewModel::setCollections(const QList<TranscriptCollection> &collections)
{
    // Equal values emit nothing, so a reload that brings the same list does not disturb listeners;
    // the setters below follow the same rule.
    if (collections == m_collections)
        return;
    m_collections = collections;
    Q_EMIT collectionsChanged();
}

void CollectionsViewModel::setSaving(bool saving)
{
    if (saving == m_isSaving)
        return;
    m_isSaving = saving;
    Q_EMIT isSavingChanged();
}

void CollectionsViewModel::setBannerMessage(const std::optional<QString> &message)
{
    if (message == m_bannerMessage)
        return;
    m_bannerMessage = message;
    Q_EMIT bannerMessageChanged();
}

void CollectionsViewModel::setLoading(bool loading)
{
    if (loading == m_isLoading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void CollectionsViewModel::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

} // namespace quendel
