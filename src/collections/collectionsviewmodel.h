#pragma once

#include "api/models/transcriptcollection.h"
#include "core/cancellationtoken.h"

#include <QList>
#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;
class WorkspaceStore;

/// The selected workspace's collections as the collection menus and the editor show them. A
/// result that arrives after the workspace context changed is dropped.
class CollectionsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quendel::TranscriptCollection> collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(std::optional<QString> bannerMessage READ bannerMessage NOTIFY bannerMessageChanged)
public:
    CollectionsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, QObject *parent = nullptr);

    const QList<TranscriptCollection> &collections() const { return m_collections; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isSaving() const { return m_isSaving; }
    /// Why the last create failed; cleared by the next create and by `reset`.
    const std::optional<QString> &bannerMessage() const { return m_bannerMessage; }

    /// GET collections: publishes them, or the failure's text. Never throws.
    QCoro::Task<void> load();
    /// No collections, no message, not loading; a load under way is dropped.
    void reset();
    /// POST collections with `name` (trimmed), the folder icon and the slate colour; true once the
    /// service accepted it and its list was applied, which every collection view is told of. A
    /// blank name, a create already running or a workspace changed meanwhile give false; a failure
    /// gives false with its text as the banner.
    QCoro::Task<bool> create(QString name);

Q_SIGNALS:
    void collectionsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void isSavingChanged();
    void bannerMessageChanged();

private:
    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString> &message);
    void setSaving(bool saving);
    void setBannerMessage(const std::optional<QString> &message);

    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    ScopedCancellation m_loading;
    QList<TranscriptCollection> m_collections;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    bool m_isSaving = false;
    std::optional<QString> m_bannerMessage;
};

} // namespace quendel
