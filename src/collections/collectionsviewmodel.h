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
public:
    CollectionsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, QObject *parent = nullptr);

    const QList<TranscriptCollection> &collections() const { return m_collections; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }

    /// GET collections: publishes them, or the failure's text. Never throws.
    QCoro::Task<void> load();
    /// No collections, no message, not loading; a load under way is dropped.
    void reset();

Q_SIGNALS:
    void collectionsChanged();
    void isLoadingChanged();
    void errorMessageChanged();

private:
    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString> &message);

    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    ScopedCancellation m_loading;
    QList<TranscriptCollection> m_collections;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};

} // namespace quendel
