#pragma once

#include "api/models/transcriptcollection.h"
#include "core/cancellationtoken.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;
class Clock;
class WorkspaceStore;

/// The selected workspace's collections as the collection menus and the editor show them, with
/// the create and edit of one collection. A refused or failed save shows its reason as a banner
/// for 5 seconds. Every accepted save is announced with "quendel.collectionsDidChange" naming
/// this model; any other poster's announcement makes it reload. A result that arrives after the
/// workspace context (`WorkspaceStore::contextVersion`) changed is dropped. Main thread.
class CollectionsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<quendel::TranscriptCollection> collections READ collections NOTIFY collectionsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(std::optional<QString> bannerMessage READ bannerMessage NOTIFY bannerMessageChanged)
public:
    static constexpr std::chrono::milliseconds bannerDuration{5000};

    /// `apiClient`, `workspaceStore` and `clock` must outlive the model. Loads nothing yet.
    CollectionsViewModel(APIClient &apiClient, WorkspaceStore &workspaceStore, Clock &clock, QObject *parent = nullptr);
    ~CollectionsViewModel() override;

    const QList<TranscriptCollection> &collections() const { return m_collections; }
    bool isLoading() const { return m_isLoading; }
    /// Why the last load of this workspace failed.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    bool isSaving() const { return m_isSaving; }
    /// Why the last save was refused or failed, for 5 seconds from when it was shown.
    const std::optional<QString> &bannerMessage() const { return m_bannerMessage; }

    /// GET collections: publishes them, or the failure's text. Returns at once while a load runs.
    QCoro::Task<void> load();
    /// No collections, no messages, not loading, not saving. Work under way still ends, and drops
    /// its result when the workspace context changed.
    void reset();
    /// Creates a collection (`collection` empty) or edits `collection`, with `name` trimmed and
    /// `icon` and `color` as given. True once the service accepted it and its list was applied.
    /// False for a blank name or an edit the user may not make (both with a banner), a save
    /// already running, a failure (its text as the banner) or a workspace changed meanwhile.
    QCoro::Task<bool> save(std::optional<TranscriptCollection> collection, QString name, QString icon, QString color);

Q_SIGNALS:
    void collectionsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void isSavingChanged();
    void bannerMessageChanged();
    /// A load ended and no further one was asked for meanwhile.
    void loadsSettled();

private:
    QCoro::Task<void> loadOnce();
    QCoro::Task<void> reloadAfterForeignChange();
    QCoro::Task<void> clearBannerLater(CancellationToken token);
    void showBanner(const QString &text);
    void setCollections(const QList<TranscriptCollection> &collections);
    void setLoading(bool loading);
    void setErrorMessage(const std::optional<QString> &message);
    void setSaving(bool saving);
    void setBannerMessage(const std::optional<QString> &message);

    APIClient &m_apiClient;
    WorkspaceStore &m_workspaceStore;
    Clock &m_clock;
    /// Cancels the requests and the banner timer when the model goes.
    ScopedCancellation m_lifetime;
    ScopedCancellation m_bannerTimer;
    QMetaObject::Connection m_collectionChanges;
    QList<TranscriptCollection> m_collections;
    bool m_isLoading = false;
    /// A save found a load running whose answer may predate its change: one more load follows.
    bool m_loadAgain = false;
    std::optional<QString> m_errorMessage;
    bool m_isSaving = false;
    std::optional<QString> m_bannerMessage;
};

} // namespace quendel
