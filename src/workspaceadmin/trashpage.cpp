#include "workspaceadmin/trashpage.h"

#include "api/apiurl.h"
#include "core/localizedtext.h"
#include "workspaceadmin/admindatetext.h"

namespace quendel::trashpage {

namespace {

QString trashPath(const WorkspaceAdminPageInput &input, const QString &rest)
{
    return QStringLiteral("workspaces/") + pathSegment(input.workspaceID) + QStringLiteral("/trash/") + rest;
}

} // namespace

WorkspaceAdminAction restoreAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &item)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Restore Item");
    action.submitTitle = QStringLiteral("Restore");
    action.message = item.lookup(QStringLiteral("title")).displayText();
    action.method = "POST";
    action.path = trashPath(input, QStringLiteral("restore"));
    action.body.insert(QStringLiteral("resource_uuid"), WorkspaceAdminJSON::string(item.id()));
    action.body.insert(QStringLiteral("resource_type"), item.lookup(QStringLiteral("resource_type")));
    return action;
}

WorkspaceAdminAction deletePermanentlyAction(const WorkspaceAdminPageInput &input, const WorkspaceAdminJSON &item)
{
    WorkspaceAdminAction action;
    action.title = QStringLiteral("Delete Permanently");
    action.message = QStringLiteral("This cannot be undone.");
    action.method = "DELETE";
    action.path = trashPath(input, pathSegment(item.id()));
    action.body.insert(QStringLiteral("resource_type"), item.lookup(QStringLiteral("resource_type")));
    action.confirmation = item.id();
    action.destructive = true;
    return action;
}

WorkspaceAdminPageContent build(const WorkspaceAdminPageInput &input)
{
    WorkspaceAdminPageSection section;
    section.header = localizedEnglishText("Trash");
    section.notes.append(localizedEnglishText("Deleted organization content can be restored for 30 days."));
    const WorkspaceAdminJSON::Elements items = input.list(QStringLiteral("trash"));
    if (items.empty())
        section.notes.append(localizedEnglishText("Trash is empty"));
    section.notesFirst = true;
    for (const WorkspaceAdminJSON &item : items) {
        WorkspaceAdminPageRow row;
        row.id = item.id();
        row.title = item.lookup(QStringLiteral("title")).displayText();
        const WorkspaceAdminJSON purgeAfter = item.lookup(QStringLiteral("purge_after"));
        if (purgeAfter.kind() == WorkspaceAdminJSON::Kind::Number && purgeAfter.wireText().toDouble() > 0)
            row.captions.append(localizedText(QStringLiteral("Scheduled deletion: %@"), QStringLiteral("Scheduled deletion: %@"),
                                              {adminDateText(purgeAfter.wireText().toDouble())}));
        if (item.lookup(QStringLiteral("purge_in_progress")).isTrue()) {
            row.captions.append(localizedEnglishText("Deletion in progress"));
        } else if (!row.id.isEmpty()) {
            row.buttons.append({localizedEnglishText("Restore"), restoreAction(input, item)});
            row.buttons.append({localizedEnglishText("Delete Permanently"), deletePermanentlyAction(input, item), true});
        }
        section.rows.append(row);
    }
    return {section};
}

} // namespace quendel::trashpage
