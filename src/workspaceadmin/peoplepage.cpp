#include "workspaceadmin/peoplepage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"

namespace quendel::peoplepage {

namespace {

QString text(const WorkspaceAdminJSON &entry, const char *key)
{
    return entry.lookup(QLatin1String(key)).displayText();
}

QString workspacePath(const WorkspaceAdminPageInput &input, const QString &rest)
{
    return QStringLiteral("workspaces/") + pathSegment(input.workspaceID) + rest;
}

QString captionLine(const QString &first, const QString &second)
{
    return localizedText(QStringLiteral("%@ · %@"), QStringLiteral("%@ · %@"), {first, second});
}

WorkspaceAdminField roleField(const QString &value, bool offerAdmin)
{
    WorkspaceAdminField role;
    role.id = QStringLiteral("role");
    role.title = QStringLiteral("Role");
    role.value = value;
    role.required = true;
    role.choices.append({QStringLiteral("member"), QStringLiteral("Member")});
    if (offerAdmin)
        role.choices.append({QStringLiteral("admin"), QStringLiteral("Admin")});
    return role;
}

bool memberActionsAllowed(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &member)
{
    const QString role = text(member, "role");
    if (role == QLatin1String("owner"))
        return false;
    return input.isOwner() || (input.role == QLatin1String("admin") && role == QLatin1String("member"));
}

bool invitationActionsAllowed(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &invitation)
{
    const QString status = text(invitation, "status");
    if (status != QLatin1String("pending") && status != QLatin1String("expired"))
        return false;
    return input.isOwner() || text(invitation, "role") == QLatin1String("member");
}

} // namespace

WorkspaceAdminAction changeRoleAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &member)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Change Role");
    action.message = member.memberDisplayName();
    action.method = "PATCH";
    action.path = workspacePath(input, QStringLiteral("/members/") + pathSegment(member.id()));
    action.fields = {roleField(text(member, "role"), true)};
    return action;
}

WorkspaceAdminAction removeMemberAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &member)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Remove Member");
    action.message = member.memberDisplayName();
    action.method = "DELETE";
    action.path = workspacePath(input, QStringLiteral("/members/") + pathSegment(member.id()));
    action.destructive = true;
    action.destinationChanges = true;
    return action;
}

WorkspaceAdminAction inviteMemberAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Invite Member");
    action.submitTitle = QStringLiteral("Send Invitation");
    action.message = QStringLiteral("An invitation email will be sent to this address.");
    action.method = "POST";
    action.path = workspacePath(input, QStringLiteral("/invitations"));
    WorkspaceAdminField email;
    email.id = QStringLiteral("email");
    email.title = QStringLiteral("Email address");
    email.required = true;
    action.fields = {email, roleField(QStringLiteral("member"), input.isOwner())};
    return action;
}

WorkspaceAdminAction resendInvitationAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &invitation)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Resend Invitation");
    action.submitTitle = action.title;
    action.message = text(invitation, "email");
    action.method = "POST";
    action.path = workspacePath(input, QStringLiteral("/invitations/") + pathSegment(invitation.id()) + QStringLiteral("/resend"));
    return action;
}

WorkspaceAdminAction revokeInvitationAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &invitation)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Revoke Invitation");
    action.message = text(invitation, "email");
    action.method = "DELETE";
    action.path = workspacePath(input, QStringLiteral("/invitations/") + pathSegment(invitation.id()));
    action.destructive = true;
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminPageSection members;
    members.header = localizedEnglishText("Members");
    for (const WorkspaceAdminJSON &member : shownEntries(input, QStringLiteral("members"))) {
        WorkspaceAdminPageRow row;
        row.id = member.id();
        row.title = member.memberDisplayName();
        row.captions = {captionLine(text(member, "email"), capitalizedWords(text(member, "role")))};
        // An entry without identifier cannot be named in a request: it shows without actions.
        if (!row.id.isEmpty() && memberActionsAllowed(input, member)) {
            if (input.isOwner())
                row.buttons.append({localizedEnglishText("Change Role"), changeRoleAction(input, member)});
            WorkspaceAdminPageButton remove{localizedEnglishText("Remove Member"), removeMemberAction(input, member), true};
            remove.enabled = !input.locked;
            row.buttons.append(remove);
        }
        members.rows.append(row);
    }
    pageListSection(members, input, QStringLiteral("members"), QStringLiteral("Only the first %@ members are listed here."));
    if (!input.isManager())
        return {members};

    WorkspaceAdminPageSection invitations;
    invitations.header = localizedEnglishText("Invitations");
    invitations.buttons.append({localizedEnglishText("Invite Member"), inviteMemberAction(input)});
    const WorkspaceAdminJSON::Elements entries = input.list(QStringLiteral("invitations"));
    if (entries.empty())
        invitations.notes.append(localizedEnglishText("No invitations"));
    for (const WorkspaceAdminJSON &invitation : shownEntries(input, QStringLiteral("invitations"))) {
        WorkspaceAdminPageRow row;
        row.id = invitation.id();
        row.title = text(invitation, "email");
        row.captions = {captionLine(capitalizedWords(text(invitation, "role")), capitalizedWords(text(invitation, "status")))};
        if (!row.id.isEmpty() && invitationActionsAllowed(input, invitation)) {
            row.buttons.append({localizedEnglishText("Resend"), resendInvitationAction(input, invitation)});
            row.buttons.append({localizedEnglishText("Revoke"), revokeInvitationAction(input, invitation), true});
        }
        invitations.rows.append(row);
    }
    pageListSection(invitations, input, QStringLiteral("invitations"),
                    QStringLiteral("Only the first %@ invitations are listed here."));
    return {members, invitations};
}

} // namespace quendel::peoplepage
