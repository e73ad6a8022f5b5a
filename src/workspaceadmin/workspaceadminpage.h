#pragma once

#include "session/quendelworkspace.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace quendel {

/// The administration pages of a workspace, in the order they are listed. The raw value is the
/// English title.
enum class WorkspaceAdminPage { General, People, Automation, Sharing, Domains, Audit, Trash, Billing };

namespace workspaceadminpage {

const std::array<WorkspaceAdminPage, 8> &allPages();
/// "General" … "Plan and Usage".
QString rawValue(WorkspaceAdminPage page);
/// The page whose raw value is exactly `text`; none for any other text.
std::optional<WorkspaceAdminPage> fromRawValue(const QString &text);
QString title(WorkspaceAdminPage page);
QString subtitle(WorkspaceAdminPage page);
QString symbol(WorkspaceAdminPage page);
/// Verified Domains, Audit History and Trash are for owners and admins only.
bool requiresManager(WorkspaceAdminPage page);
/// The pages listed for `workspace`: the personal one has only Plan and Usage; an organization
/// all eight for an owner or admin, the five others for anyone else.
QList<WorkspaceAdminPage> visiblePages(const QuendelWorkspace &workspace);

} // namespace workspaceadminpage

} // namespace quendel
