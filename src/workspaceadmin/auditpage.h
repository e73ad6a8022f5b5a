#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

#include <array>
#include <utility>

namespace quendel::auditpage {

/// The event types of the Event picker with their labels, in picker order.
const std::array<std::pair<const char *, const char *>, 25> &auditEventTypes();
/// The target types of the Target picker, in picker order.
const std::array<const char *, 7> &auditTargetTypes();
/// "workspace.member.role_changed" → "Member · Role Changed".
QString humanizedEventType(const QString &type);

/// The filters (bound to the page model's filters, with Apply Filters) and the events, with Load
/// Older Events while the service has older ones. `loading` disables Load Older Events.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QString &eventFilter,
                                const QString &actorFilter, const QString &targetFilter, bool loading);

} // namespace quendel::auditpage
