#include "session/workspacestore.h"

#include "api/apiclient.h"
#include "core/applog.h"
#include "core/error.h"
#include "session/fetchworkspaces.h"

#include <QPointer>
#include <QSettings>

namespace quendel {

namespace {

const QString category = QStringLiteral("workspace");

bool isUsable(const QuendelWorkspace &workspace)
{
    return !workspace.uuid.isEmpty() && workspace.type != WorkspaceKind::Unknown;
}

} // namespace

WorkspaceStore::WorkspaceStore(APIClient &apiClient, QSettings &settings, QObject *parent)
    : QObject(parent)
    , m_apiClient(apiClient)
    , m_settings(settings)
{
}

WorkspaceStore::~WorkspaceStore() = default;

// ---- Derived values ----

std::optional<QuendelWorkspace> WorkspaceStore::selectedWorkspace() const
{
    if (m_selectedWorkspaceID) {
        for (const QuendelWorkspace &workspace : m_workspaces)
            if (workspace.uuid.compare(*m_selectedWorkspaceID, Qt::CaseInsensitive) == 0)
                return workspace;
    }
    return personalWorkspace();
}

std::optional<QuendelWorkspace> WorkspaceStore::personalWorkspace() const
{
    for (const QuendelWorkspace &workspace : m_workspaces)
        if (workspace.type == WorkspaceKind::Personal)
            return workspace;
    return std::nullopt;
}

std::optional<QString> WorkspaceStore::organizationWorkspaceUUID() const
{
    const auto selected = selectedWorkspace();
    if (selected && selected->type == WorkspaceKind::Organization)
        return selected->uuid;
    return std::nullopt;
}

std::optional<QuendelWorkspace> WorkspaceStore::listed(const QString &uuid) const
{
    for (const QuendelWorkspace &workspace : m_workspaces)
        if (workspace.uuid == uuid)
            return workspace;
    return std::nullopt;
}

QString WorkspaceStore::selectionKey() const
{
    return QLatin1String(selectionKeyPrefix) + m_accountWorkspaceID.value_or(QStringLiteral("unknown"));
}

// ---- Published state ----

void WorkspaceStore::setSelectedWorkspaceID(std::optional<QString> uuid)
{
    if (m_selectedWorkspaceID == uuid)
        return;
    m_selectedWorkspaceID = std::move(uuid);
    Q_EMIT selectedWorkspaceIDChanged();
}

void WorkspaceStore::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    Q_EMIT isLoadingChanged();
}

void WorkspaceStore::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

void WorkspaceStore::incrementContextVersion()
{
    ++m_contextVersion;
    Q_EMIT contextVersionChanged();
}

// ---- Refresh ----

QCoro::Task<void> WorkspaceStore::refresh(bool showLoading, CancellationToken cancellation)
{
    if (m_isRefreshing)
        co_return;
    QPointer<WorkspaceStore> self(this);
    m_isRefreshing = true;
    const QUuid session = m_sessionID;
    if (showLoading)
        setLoading(true);
    if (m_errorMessage)
        setErrorMessage(std::nullopt);
    try {
        auto fetching = fetchWorkspaces(m_apiClient, cancellation);
        const WorkspaceListResponse response = co_await fetching;
        if (self && m_sessionID == session && !cancellation.isCancelled())
            applyResponse(response);
    } catch (const std::exception &error) {
        if (self && m_sessionID == session) {
            if (cancellation.isCancelled() || isCancellation(error)) {
                log(QStringLiteral("Workspace refresh cancelled; preserving the current workspace selection."),
                    AppLogLevel::Debug, category);
            } else {
                const QString text = errorText(error);
                setErrorMessage(text);
                log(QStringLiteral("Workspace list unavailable; continuing in Personal Workspace mode: ") + text,
                    AppLogLevel::Warning, category);
                if (organizationWorkspaceUUID())
                    fallBackToPersonalWorkspace(QStringLiteral("workspace_list_unavailable"));
            }
        }
    }
    if (self && m_sessionID == session) {
        m_isRefreshing = false;
        if (showLoading)
            setLoading(false);
    }
}

void WorkspaceStore::applyResponse(const WorkspaceListResponse &response)
{
    const qint64 limit = response.organizationMembershipLimit.value_or(1);
    if (m_organizationMembershipLimit != limit) {
        m_organizationMembershipLimit = limit;
        Q_EMIT organizationMembershipLimitChanged();
    }
    qint64 count = 0;
    if (response.organizationMembershipCount) {
        count = *response.organizationMembershipCount;
    } else {
        for (const QuendelWorkspace &workspace : response.workspaces)
            count += workspace.type == WorkspaceKind::Organization ? 1 : 0;
    }
    if (m_organizationMembershipCount != count) {
        m_organizationMembershipCount = count;
        Q_EMIT organizationMembershipCountChanged();
    }
    const bool canCreate = response.canCreateOrganization.value_or(count == 0);
    if (m_canCreateOrganization != canCreate) {
        m_canCreateOrganization = canCreate;
        Q_EMIT canCreateOrganizationChanged();
    }
    applyWorkspaceList(response.workspaces);
}

void WorkspaceStore::applyWorkspaceList(const QList<QuendelWorkspace> &received)
{
    QList<QuendelWorkspace> kept;
    for (const QuendelWorkspace &workspace : received)
        if (isUsable(workspace))
            kept.append(workspace);
    const std::optional<QuendelWorkspace> previous = selectedWorkspace();

    m_accountWorkspaceID.reset();
    for (const QuendelWorkspace &workspace : kept) {
        if (workspace.type == WorkspaceKind::Personal) {
            m_accountWorkspaceID = workspace.uuid;
            break;
        }
    }
    const QString key = selectionKey();
    QString remembered = m_settings.value(key).toString();
    if (remembered.isEmpty())
        remembered = m_settings.value(QLatin1String(legacySelectionKey)).toString();
    remembered = remembered.toLower();

    if (kept != m_workspaces) {
        m_workspaces = kept;
        Q_EMIT workspacesChanged();
    }

    std::optional<QString> selection;
    if (m_selectedWorkspaceID && listed(*m_selectedWorkspaceID))
        selection = m_selectedWorkspaceID;
    else if (!remembered.isEmpty() && listed(remembered))
        selection = remembered;
    else if (const auto personal = personalWorkspace())
        selection = personal->uuid;
    setSelectedWorkspaceID(selection);

    const QString stored = m_settings.value(key).toString();
    if (selection && stored != *selection)
        m_settings.setValue(key, *selection);
    else if (!selection && m_settings.contains(key))
        m_settings.remove(key);

    if (selectedWorkspace() != previous)
        incrementContextVersion();
}

// ---- Selection ----

void WorkspaceStore::select(const QuendelWorkspace &workspace)
{
    if (m_selectionLocked())
        return;
    const auto entry = listed(workspace.uuid);
    if (!entry || m_selectedWorkspaceID == entry->uuid)
        return;
    setSelectedWorkspaceID(entry->uuid);
    m_settings.setValue(selectionKey(), entry->uuid);
    incrementContextVersion();
    log(QStringLiteral("Selected validated ") + workspaceKindRawValue(workspace.type) + QStringLiteral(" workspace ") +
            entry->uuid + QLatin1Char('.'),
        AppLogLevel::Info, category);
}

void WorkspaceStore::fallBackToPersonalWorkspace(const QString &reason)
{
    const auto personal = personalWorkspace();
    const std::optional<QString> personalID = personal ? std::optional<QString>(personal->uuid) : std::nullopt;
    if (m_selectedWorkspaceID == personalID && !organizationWorkspaceUUID())
        return;
    setSelectedWorkspaceID(personalID);
    if (personalID)
        m_settings.setValue(selectionKey(), *personalID);
    else
        m_settings.remove(selectionKey());
    incrementContextVersion();
    log(QStringLiteral("Fell back to Personal Workspace after ") + reason + QLatin1Char('.'), AppLogLevel::Warning,
        category);
}

void WorkspaceStore::handleWorkspaceRequestFailure(int statusCode)
{
    if (!organizationWorkspaceUUID())
        return;
    if (statusCode == 403) {
        fallBackToPersonalWorkspace(QStringLiteral("authorization_failed"));
        scheduleRevalidation();
    } else if (statusCode == 404 || statusCode == 409) {
        scheduleRevalidation();
    }
}

void WorkspaceStore::scheduleRevalidation()
{
    // The refresh holds the store only through its own checks after each wait.
    refresh(true, m_revalidation.renew());
}

void WorkspaceStore::reset()
{
    m_sessionID = QUuid::createUuid();
    m_accountWorkspaceID.reset();
    m_isRefreshing = false;
    m_revalidation.renew();
    m_organizationMembershipCount = 0;
    Q_EMIT organizationMembershipCountChanged();
    m_canCreateOrganization = false;
    Q_EMIT canCreateOrganizationChanged();
    m_organizationMembershipLimit = 1;
    Q_EMIT organizationMembershipLimitChanged();
    m_workspaces.clear();
    Q_EMIT workspacesChanged();
    m_selectedWorkspaceID.reset();
    Q_EMIT selectedWorkspaceIDChanged();
    m_errorMessage.reset();
    Q_EMIT errorMessageChanged();
    m_isLoading = false;
    Q_EMIT isLoadingChanged();
    incrementContextVersion();
}

} // namespace quendel
