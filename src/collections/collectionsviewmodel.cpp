#include "collections/collectionsviewmodel.h"

#include "api/endpoints/collectionendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "core/notificationhub.h"
#include "session/workspacestore.h"

#include <QPointer>

namespace quendel {

CollectionsViewModel::CollectionsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_workspaceStore(workspaceStore)
{
}

QCoro::Task<void> CollectionsViewModel::load()
{
    const CancellationToken token = m_loading.renew();
    const qint64 context = m_workspaceStore.contextVersion();
    QPointer<CollectionsViewModel> self(this);
    setLoading(true);
    setErrorMessage(std::nullopt);
    try {
        auto fetching = fetchCollections(m_apiClient, token);
        const CollectionsResponse response = co_await std::move(fetching);
        if (!self || token.isCancelled())
            co_return;
        if (m_workspaceStore.contextVersion() == context) {
            m_collections = response.collections;
            Q_EMIT collectionsChanged();
        }
    } catch (const std::exception &error) {
        if (!self || token.isCancelled())
            co_return;
        if (!isCancellation(error) && m_workspaceStore.contextVersion() == context) {
            const QString text = errorText(error);
            setErrorMessage(text);
            log(QStringLiteral("Failed to load collections: ") + text, AppLogLevel::Error, QStringLiteral("collections"));
        }
    }
    setLoading(false);
}

void CollectionsViewModel::reset()
{
    m_loading.renew();
    if (!m_collections.isEmpty()) {
        m_collections.clear();
        Q_EMIT collectionsChanged();
    }
    setErrorMessage(std::nullopt);
    setBannerMessage(std::nullopt);
    setLoading(false);
    setSaving(false);
}

QCoro::Task<bool> CollectionsViewModel::create(QString name)
{
    name = name.trimmed();
    if (name.isEmpty()) {
        setBannerMessage(localizedText(QStringLiteral("collection.error.empty_name"),
                                       QStringLiteral("Collection name cannot be empty.")));
        co_return false;
    }
    if (m_isSaving)
        co_return false;
    const qint64 context = m_workspaceStore.contextVersion();
    QPointer<CollectionsViewModel> self(this);
    setSaving(true);
    setBannerMessage(std::nullopt);
    std::optional<CollectionMutationResponse> response;
    QString failure;
    try {
        auto creating = createCollection(m_apiClient, name, QStringLiteral("fa-folder"), QStringLiteral("slate"));
        response = co_await std::move(creating);
    } catch (const std::exception &error) {
        failure = isCancellation(error) ? QString() : errorText(error);
    }
    if (!self)
        co_return false;
    setSaving(false);
    if (m_workspaceStore.contextVersion() != context)
        co_return false;
    if (!response) {
        if (!failure.isEmpty())
            setBannerMessage(failure);
        co_return false;
    }
    if (response->collections.isEmpty()) {
        co_await load();
        if (!self)
            co_return false;
    } else if (m_collections != response->collections) {
        m_collections = response->collections;
        Q_EMIT collectionsChanged();
    }
    NotificationHub::instance().post(Notifications::collectionsDidChange);
    co_return true;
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
