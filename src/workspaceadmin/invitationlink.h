#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// The organization and the token an invitation link names, both in lower case.
struct InvitationLink {
    QString workspaceID;
    QString token;
};

/// The hosts an invitation link may name, each with its port where it has one ("host:port"):
/// QUENDEL_INVITATION_HOSTS (comma-separated) when set, else the web site's and the web
/// application's.
QStringList invitationLinkHosts();

/// Reads "https://HOST[:PORT]/…/workspace-invitation/UUID#…token=HEX64…" strictly (a port only where
/// `hosts` names it with that port) (a broken escape is a
/// broken link). Throws `WorkspaceAdminError::invalidLink()`.
InvitationLink parseInvitationLink(const QString &text, const QStringList &hosts = invitationLinkHosts());

} // namespace quendel
