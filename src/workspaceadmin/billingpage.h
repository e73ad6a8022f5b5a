#pragma once

#include "workspaceadmin/workspaceadminpagecontent.h"

#include <QUrl>
#include <optional>

namespace quendel::billingpage {

/// Seconds as minutes with at most one fraction digit in the current locale; "—" for anything
/// but a number.
QString formatUsageMinutes(const WorkspaceAdminJSON &seconds);
/// The web application's "/settings?workspace_uuid=W#billing" at its configured scheme, host and
/// port; none when no address can be made.
std::optional<QUrl> manageBillingURL(const QUrl &webHost, const QString &workspaceID);

/// Plan, Usage and, when the service allows it, the Manage Billing link.
WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QUrl &webHost);

} // namespace quendel::billingpage
