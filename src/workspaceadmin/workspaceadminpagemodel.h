#pragma once

#include "api/apirequest.h"
#include "api/queryitem.h"
#include "core/cancellationtoken.h"
#include "workspaceadmin/workspaceadminaction.h"
#include "workspaceadmin/workspaceadminjson.h"
#include "workspaceadmin/workspaceadminpage.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;
class WorkspaceStore;

/// The state of one administration page of one workspace: its data as untyped JSON under fixed
/// keys, loaded request by request in order, and every change of the page carried to the service.
/// A load that is no longer the latest, or that finds another account signed in, publishes nothing.
/// Main thread.
class WorkspaceAdminPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString eventFilter READ eventFilter WRITE setEventFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString actorFilter READ actorFilter WRITE setActorFilter NOTIFY filtersChanged)
    Q_PROPERTY(QString targetFilter READ targetFilter WRITE setTargetFilter NOTIFY filtersChanged)

public:
    using Data = QMap<QString, WorkspaceAdminJSON>;

    /// The most entries of a list that the service sends whole (members, invitations, domains) that a
    /// load reads; the rest of a longer list is not read.
    static constexpr std::size_t listedEntryLimit = 1000;

    /// `api` and `store` must outlive the model.
    WorkspaceAdminPageModel(QString workspaceID, WorkspaceAdminPage page, APIClient &api, WorkspaceStore &store,
                            QObject *parent = nullptr);
    ~WorkspaceAdminPageModel() override;

    const Data &data() const { return m_data; }
    /// The keys of `data` whose lists the service sent longer than `listedEntryLimit`, cut to it.
    const QSet<QString> &truncatedLists() const { return m_truncatedLists; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const std::optional<QString> &error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    QString eventFilter() const { return m_eventFilter; }
    QString actorFilter() const { return m_actorFilter; }
    QString targetFilter() const { return m_targetFilter; }
    void setEventFilter(const QString &filter);
    void setActorFilter(const QString &filter);
    void setTargetFilter(const QString &filter);

    const QString &workspaceID() const { return m_workspaceID; }
    WorkspaceAdminPage page() const { return m_page; }
    qint64 revision() const { return m_revision; }
    const std::optional<QString> &accountWorkspaceID() const { return m_accountWorkspaceID; }

    /// The viewer's role in the workspace as the service reports it ("" before the first load).
    QString role() const;
    bool isManager() const;
    /// The entry under `key`; null when absent.
    WorkspaceAdminJSON value(const QString &key) const;
    /// The account's personal workspace, read afresh.
    std::optional<QString> personalWorkspaceID() const;

    /// Loads the page (dropped while a load runs). Never throws. `appending` asks the Audit
    /// History for the next older events. Cancelling `cancellation` abandons the load silently.
    QCoro::Task<void> load(bool appending = false, CancellationToken cancellation = {});
    /// Sends `action` with `body`, refreshes the workspaces and reloads the page. Throws
    /// `WorkspaceAdminError` or the request's error.
    QCoro::Task<void> submit(WorkspaceAdminAction action, WorkspaceAdminBody body);
    /// One administration read with the page's workspace (or `workspace`) as its header.
    QCoro::Task<WorkspaceAdminJSON> get(QString path, QueryItems query = {}, std::optional<QString> workspace = {},
                                        CancellationToken cancellation = {});

Q_SIGNALS:
    void dataChanged();
    void loadingChanged();
    void savingChanged();
    void errorChanged();
    void filtersChanged();

private:
    QCoro::Task<void> loadPage(Data &next, QSet<QString> &truncated, CancellationToken cancellation, bool appending);
    /// Reads the list under `key` of the reply to `path` into `next`, cut to `listedEntryLimit`
    /// entries (then named in `truncated`).
    QCoro::Task<void> readList(Data &next, QSet<QString> &truncated, QString path, QString key,
                               CancellationToken cancellation);
    bool sameAccount() const;
    bool workspaceListed() const;
    void setLoading(bool loading);
    void setSaving(bool saving);
    void setError(std::optional<QString> error);
    QString workspacePath(const QString &rest = {}) const;
    APIRequest readRequest(QString path, QueryItems query, std::optional<QString> workspace,
                           CancellationToken cancellation) const;

    QString m_workspaceID;
    WorkspaceAdminPage m_page;
    APIClient &m_api;
    WorkspaceStore &m_store;
    Data m_data;
    QSet<QString> m_truncatedLists;
    bool m_loading = false;
    bool m_saving = false;
    std::optional<QString> m_error;
    QString m_eventFilter;
    QString m_actorFilter;
    QString m_targetFilter;
    qint64 m_revision = 0;
    QStringList m_appliedFilters;
    std::optional<QString> m_accountWorkspaceID;
};

} // namespace quendel
