#include "workspaceadmin/sharingpage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"

namespace quendel::sharingpage {

namespace {

bool sharesAll(const WorkspaceAdminPageInput &input)
{
    return input.value(QStringLiteral("sharing_default")).lookup(QStringLiteral("share_all_collections")).isTrue();
}

WorkspaceAdminJSON sharing(const WorkspaceAdminJSON &collection, const char *key)
{
    return collection.lookup(QStringLiteral("sharing")).lookup(QLatin1String(key));
}

WorkspaceAdminAction personalAction(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminAction action;
    action.personal = true;
    action.body.insert(QStringLiteral("organization_workspace_uuid"), WorkspaceAdminJSON::string(input.workspaceID));
    return action;
}

QString collectionPath(const WorkspaceAdminJSON &collection)
{
    return QStringLiteral("collections/") + pathSegment(collection.id()) + QStringLiteral("/sharing");
}

} // namespace

WorkspaceAdminAction changeDefaultAction(const WorkspaceAdminPageInput &input, const QString &organizationName)
{
    WorkspaceAdminAction action = personalAction(input);
    action.title = QStringLiteral("Change Sharing Default");
    action.message = organizationName;
    action.method = "PATCH";
    action.path = QStringLiteral("collections/sharing-default");
    WorkspaceAdminField field;
    field.id = QStringLiteral("share_all_collections");
    field.title = QStringLiteral("Share automatically");
    field.value = sharesAll(input) ? QStringLiteral("__on__") : QStringLiteral("__off__");
    field.choices = {{QStringLiteral("__off__"), QStringLiteral("Off")}, {QStringLiteral("__on__"), QStringLiteral("On")}};
    field.required = true;
    action.fields = {field};
    return action;
}

WorkspaceAdminAction changeCollectionAction(const WorkspaceAdminPageInput &input, const QString &organizationName,
                                            const WorkspaceAdminJSON &collection)
{
    WorkspaceAdminAction action = personalAction(input);
    action.title = QStringLiteral("Change Collection Sharing");
    action.message = collection.lookup(QStringLiteral("name")).displayText() + QStringLiteral(" \u2192 ") + organizationName;
    action.method = "PATCH";
    action.path = collectionPath(collection);
    action.body.insert(QStringLiteral("shared"), WorkspaceAdminJSON::boolean(!sharing(collection, "effective_shared").isTrue()));
    return action;
}

WorkspaceAdminAction useDefaultAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &collection)
{
    WorkspaceAdminAction action = personalAction(input);
    action.title = QStringLiteral("Use Sharing Default");
    action.submitTitle = action.title;
    action.message = collection.lookup(QStringLiteral("name")).displayText();
    action.method = "DELETE";
    action.path = collectionPath(collection);
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input, const QString &organizationName)
{
    WorkspaceAdminPageSection defaults;
    defaults.notes.append(localizedEnglishText(
        "Share your personal collections with this organization. Sharing settings are independent for each organization."));
    defaults.rows.append(labelledRow(localizedEnglishText("Share current and future collections"),
                                     sharesAll(input) ? localizedEnglishText("On") : localizedEnglishText("Off")));
    defaults.buttons.append({localizedEnglishText("Change Sharing Default"), changeDefaultAction(input, organizationName)});
    defaults.buttonsBelowRows = true;
    defaults.notesFirst = true;

    WorkspaceAdminPageSection collections;
    collections.header = localizedEnglishText("Personal Collections");
    const WorkspaceAdminJSON::Elements entries = input.list(QStringLiteral("collections"));
    if (entries.empty())
        collections.notes.append(localizedEnglishText("No personal collections"));
    for (const WorkspaceAdminJSON &collection : entries) {
        WorkspaceAdminPageRow row;
        row.id = collection.id();
        row.title = collection.lookup(QStringLiteral("name")).displayText();
        const bool shared = sharing(collection, "effective_shared").isTrue();
        row.captions = {shared ? localizedEnglishText("Shared") : localizedEnglishText("Private")};
        if (!row.id.isEmpty()) {
            row.buttons.append({shared ? localizedEnglishText("Stop Sharing") : localizedEnglishText("Share Collection"),
                                changeCollectionAction(input, organizationName, collection)});
            if (!sharing(collection, "inherited").isTrue())
                row.buttons.append({localizedEnglishText("Use Default"), useDefaultAction(input, collection)});
        }
        collections.rows.append(row);
    }
    return {defaults, collections};
}

} // namespace quendel::sharingpage
