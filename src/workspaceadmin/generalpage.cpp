/*
 * Builds the page with a workspace's name, role and region, and the requests to rename, transfer,
 * delete or leave it. The user's role decides the buttons: the owner can rename, transfer and
 * delete, while others can only leave. The action functions just describe a request and its form;
 * build decides who is offered them and whether the button is enabled. Code that calls an action
 * function directly gets no role check from it.
 */
#include "workspaceadmin/generalpage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"

namespace quendel::generalpage {

namespace {

// `rest` must bring its own leading slash. Without it the path names the workspace itself, which
// both renaming (PATCH) and deletion (DELETE) use, so there the method alone tells the two apart.
QString workspacePath(const WorkspaceAdminPageInput &input, const QString &rest = {})
{
    return QStringLiteral("workspaces/") + pathSegment(input.workspaceID) + rest;
}

QString workspaceText(const WorkspaceAdminPageInput &input, const char *key)
{
    return input.value(QStringLiteral("workspace")).lookup(QLatin1String(key)).displayText();
}

} // namespace

// Starts from the current name, so the user edits it instead of typing it anew. The name may not
// be empty and is limited to 120.
WorkspaceAdminAction renameWorkspaceAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Rename Workspace");
    action.method = "PATCH";
    action.path = workspacePath(input);
    WorkspaceAdminField name;
    name.id = QStringLiteral("name");
    name.title = QStringLiteral("Workspace name");
    name.value = workspaceText(input, "name");
    name.required = true;
    name.maxLength = 120;
    action.fields = {name};
    return action;
}

// Offers the members other than the owner as choices, with the member's id as the value sent and
// the display name as the label.
WorkspaceAdminAction transferOwnershipAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Transfer Ownership");
    action.submitTitle = QStringLiteral("Transfer");
    action.message = QStringLiteral("The new owner will manage this organization's billing. You will remain an admin.");
    action.method = "POST";
    action.path = workspacePath(input, QStringLiteral("/transfer-ownership"));
    WorkspaceAdminField owner;
    owner.id = QStringLiteral("new_owner_user_uuid");
    owner.title = QStringLiteral("New owner");
    owner.required = true;
    // The field's own value is left unset and so matches this empty choice. As the field is
    // required, a member has to be picked on purpose and none is preselected.
    owner.choices.append({QString(), QStringLiteral("Choose a member")});
    for (const WorkspaceAdminJSON &member : input.list(QStringLiteral("members"))) {
        // The present owner cannot be the new one. With an owner and two other members who have
        // ids, the list holds three choices: the prompt and those two.
        if (member.lookup(QStringLiteral("role")).displayText() == QLatin1String("owner"))
            continue;
        // A member without identifier cannot be named in the request.
        const QString id = member.id();
        if (!id.isEmpty())
            owner.choices.append({id, member.memberDisplayName()});
    }
    action.fields = {owner};
    return action;
}

WorkspaceAdminAction deleteOrganizationAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Delete Organization");
    action.message = QStringLiteral("Everyone will lose access. Organization data is scheduled for deletion after 30 days. "
                                    "Your personal workspace stays intact.");
    action.method = "DELETE";
    action.path = workspacePath(input);
    // The workspace id is the confirmation text for this action. Leaving, which can be done
    // without it, sets none.
    action.confirmation = input.workspaceID;
    action.destructive = true;
    // Set here and in leaveOrganizationAction, the two actions after which the user no longer has
    // access to this workspace.
    action.destinationChanges = true;
    return action;
}

// Posts to "/leave" instead of deleting anything by path. It is marked destructive because access
// and the user's collection shares are lost.
WorkspaceAdminAction leaveOrganizationAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Leave Organization");
    action.message = QStringLiteral(
        "You will lose access and your personal collection shares with this organization will be removed.");
    action.method = "POST";
    action.path = workspacePath(input, QStringLiteral("/leave"));
    action.destructive = true;
    action.destinationChanges = true;
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminPageSection workspace;
    workspace.header = localizedEnglishText("Workspace");
    workspace.rows = {labelledRow(localizedEnglishText("Name"), workspaceText(input, "name")),
                      labelledRow(localizedEnglishText("Your role"), capitalizedWords(input.role)),
                      labelledRow(localizedEnglishText("Storage region"), workspaceText(input, "data_region").toUpper())};
    workspace.buttonsBelowRows = true;
    // Other roles see the same three rows without a button.
    if (input.isOwner())
        workspace.buttons.append({localizedEnglishText("Rename Workspace"), renameWorkspaceAction(input)});

    WorkspaceAdminPageSection membership;
    membership.header = localizedEnglishText("Membership");
    if (input.isOwner()) {
        WorkspaceAdminPageButton transfer{localizedEnglishText("Transfer Ownership"), transferOwnershipAction(input)};
        // The owner counts as one member, so two is the smallest number that leaves somebody to
        // transfer to. With one member the button is shown but disabled.
        transfer.enabled = input.list(QStringLiteral("members")).size() >= 2;
        membership.buttons.append(transfer);
        WorkspaceAdminPageButton remove{localizedEnglishText("Delete Organization"), deleteOrganizationAction(input), true};
        // A locked page keeps the button visible but disabled; the same holds for leaving below.
        remove.enabled = !input.locked;
        membership.buttons.append(remove);
    } else {
        WorkspaceAdminPageButton leave{localizedEnglishText("Leave Organization"), leaveOrganizationAction(input), true};
        leave.enabled = !input.locked;
        membership.buttons.append(leave);
    }
    return {workspace, membership};
}

} // namespace quendel::generalpage
