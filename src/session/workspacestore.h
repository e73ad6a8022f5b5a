#pragma once

#include "api/workspacecontextproviding.h"
#include "core/cancellationtoken.h"
#include "session/quendelworkspace.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QSettings;

namespace quendel {

class APIClient;

/// The user's workspaces and the selected one, which requests speak for. It remembers the selection
/// per account (the account is known by its personal workspace's uuid) in the settings, falls back to
/// the personal workspace when an organization workspace stops working, and re-checks the list when
/// the service rejects a workspace request. Main thread.
///
/// `sessionID` names the signed-in generation (replaced by `reset()`); `contextVersion` grows by one
/// whenever the effective workspace changes, so views reload and late results are dropped.
class WorkspaceStore : public QObject, public WorkspaceContextProviding {
    Q_OBJECT
    Q_INTERFACES(quendel::WorkspaceContextProviding)
    Q_PROPERTY(qint64 organizationMembershipLimit READ organizationMembershipLimit NOTIFY organizationMembershipLimitChanged)
    Q_PROPERTY(qint64 organizationMembershipCount READ organizationMembershipCount NOTIFY organizationMembershipCountChanged)
    Q_PROPERTY(bool canCreateOrganization READ canCreateOrganization NOTIFY canCreateOrganizationChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(qint64 contextVersion READ contextVersion NOTIFY contextVersionChanged)

public:
    /// The remembered selection's key, followed by the account's personal workspace uuid (or "unknown").
    static constexpr const char *selectionKeyPrefix = "quendel.lastValidatedWorkspaceUUID.";
    /// The older key without an account, read only when the account's key holds nothing.
    static constexpr const char *legacySelectionKey = "quendel.lastValidatedWorkspaceUUID";

    /// `apiClient` and `settings` must outlive the store. Sends nothing and reads nothing yet.
    WorkspaceStore(APIClient &apiClient, QSettings &settings, QObject *parent = nullptr);
    ~WorkspaceStore() override;

    qint64 organizationMembershipLimit() const { return m_organizationMembershipLimit; }
    qint64 organizationMembershipCount() const { return m_organizationMembershipCount; }
    bool canCreateOrganization() const { return m_canCreateOrganization; }
    const QList<QuendelWorkspace> &workspaces() const { return m_workspaces; }
    const std::optional<QString> &selectedWorkspaceID() const { return m_selectedWorkspaceID; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    qint64 contextVersion() const { return m_contextVersion; }

    /// The selected workspace, else the personal one; none only when neither is listed.
    std::optional<QuendelWorkspace> selectedWorkspace() const;
    /// The first listed personal workspace.
    std::optional<QuendelWorkspace> personalWorkspace() const;

    QUuid sessionID() const override { return m_sessionID; }
    /// The selected workspace's uuid when it is an organization workspace; the personal one is never sent.
    std::optional<QString> organizationWorkspaceUUID() const override;
    /// 403 falls back to the personal workspace and revalidates; 404 and 409 revalidate. Acts only
    /// while an organization workspace is in effect.
    void handleWorkspaceRequestFailure(int statusCode) override;

    /// Fetches the list and applies it. Returns at once while another refresh runs. Never fails:
    /// a failure shows in `errorMessage`. Cancelling `cancellation` abandons the request.
    QCoro::Task<void> refresh(bool showLoading, CancellationToken cancellation = {});
    /// The user's choice; refused while `selectionLocked` answers true or when `workspace` is not listed.
    void select(const QuendelWorkspace &workspace);
    /// Makes the personal workspace the selection (even while the selection is locked).
    void fallBackToPersonalWorkspace(const QString &reason);
    /// Starts a fresh refresh with loading shown, cancelling the revalidation before it.
    void scheduleRevalidation();
    /// Back to the signed-out state, with a new `sessionID`. The remembered selections stay.
    void reset();

    /// Asked before the user's selection changes; true forbids it (a recording is under way). Whoever
    /// sets it emits `selectionLockedChanged` when its answer changes.
    void setSelectionLocked(std::function<bool()> locked) { m_selectionLocked = std::move(locked); }
    bool selectionLocked() const { return m_selectionLocked(); }

Q_SIGNALS:
    void organizationMembershipLimitChanged();
    void organizationMembershipCountChanged();
    void canCreateOrganizationChanged();
    void workspacesChanged();
    void selectedWorkspaceIDChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void contextVersionChanged();
    /// The answer of `selectionLocked` changed.
    void selectionLockedChanged();

private:
    void applyResponse(const WorkspaceListResponse &response);
    void applyWorkspaceList(const QList<QuendelWorkspace> &received);
    QString selectionKey() const;
    std::optional<QuendelWorkspace> listed(const QString &uuid) const;
    void setSelectedWorkspaceID(std::optional<QString> uuid);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    void incrementContextVersion();

    qint64 m_organizationMembershipLimit = 1;
    qint64 m_organizationMembershipCount = 0;
    bool m_canCreateOrganization = false;
    QList<QuendelWorkspace> m_workspaces;
    std::optional<QString> m_selectedWorkspaceID;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    qint64 m_contextVersion = 0;
    APIClient &m_apiClient;
    QSettings &m_settings;
    std::optional<QString> m_accountWorkspaceID;
    QUuid m_sessionID = QUuid::createUuid();
    /// Cancels the last revalidation when replaced, at reset and at the store's end.
    ScopedCancellation m_revalidation;
    bool m_isRefreshing = false;
    std::function<bool()> m_selectionLocked = [] { return false; };
};

} // namespace quendel
