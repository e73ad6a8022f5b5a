#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// The organization and the token an invitation link names, both in lower case.
struct InvitationLink {
    QString workspaceID;
    QString token;
};

/// The hosts an invitation link may name: QUENDEL_INVITATION_HOSTS (comma-separated) when set,
/// else the hosts of the web site and of the web application.
QStringList invitationLinkHosts();

/// Reads "https://HOST/…/workspace-invitation/UUID#…token=HEX64…" strictly (a broken escape is a
/// broken link). Throws `WorkspaceAdminError::invalidLink()`.
InvitationLink parseInvitationLink(const QString &text, const QStringList &hosts = invitationLinkHosts());

} // namespace quendel
