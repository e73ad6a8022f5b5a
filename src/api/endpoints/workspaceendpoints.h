#pragma once

#include "core/cancellationtoken.h"
#include "session/workspaceautomationsettings.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

class APIClient;

/// GET workspaces/<uuid>/member-overrides for the named workspace, which also goes out as the
/// "X-Workspace-UUID" header whatever workspace is selected.
QCoro::Task<WorkspaceAutomationSettingsResponse> fetchWorkspaceMemberOverrides(APIClient &client,
                                                                               const QString &workspaceUUID,
                                                                               const std::optional<CancellationToken> &cancellation = std::nullopt);

} // namespace quendel
