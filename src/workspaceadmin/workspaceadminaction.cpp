#include "workspaceadmin/workspaceadminaction.h"

#include "core/localizedtext.h"

#include <QTextBoundaryFinder>

namespace quendel {

APIRequest workspaceAdminRequest(QByteArray method, QString path, const WorkspaceAdminBody &body,
                                 std::optional<QString> workspace)
{
    APIRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.body = WorkspaceAdminJSON::encode(body);
    request.hasJSONBody = true;
    request.retryOn401 = true;
    request.workspaceUUID = std::move(workspace);
    return request;
}

namespace workspaceadminform {

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool exceedsMaxLength(const WorkspaceAdminField &field, const QString &text)
{
    return field.maxLength && characterCount(text.trimmed()) > *field.maxLength;
}

QString maxLengthWarning(int maxLength)
{
    return localizedText(QStringLiteral("Use %lld characters or fewer."), QStringLiteral("Use %lld characters or fewer."),
                         {QString::number(maxLength)});
}

bool canSubmit(const WorkspaceAdminAction &action, const WorkspaceAdminValues &values, const QString &confirmation)
{
    for (const WorkspaceAdminField &field : action.fields) {
        const QString text = values.value(field.id);
        if (field.required && text.trimmed().isEmpty())
            return false;
        if (exceedsMaxLength(field, text))
            return false;
    }
    if (action.confirmation)
        return confirmation.toLower() == action.confirmation->toLower();
    return true;
}

WorkspaceAdminBody requestBody(const WorkspaceAdminAction &action, const WorkspaceAdminValues &values,
                               const QString &confirmation)
{
    WorkspaceAdminBody body = action.body;
    for (const WorkspaceAdminField &field : action.fields) {
        const QString text = values.value(field.id).trimmed();
        WorkspaceAdminJSON value;
        if (text == QLatin1String("__on__"))
            value = WorkspaceAdminJSON::boolean(true);
        else if (text == QLatin1String("__off__"))
            value = WorkspaceAdminJSON::boolean(false);
        else if (!text.isEmpty() && text != QLatin1String("__inherit__"))
            value = WorkspaceAdminJSON::string(text);
        body.insert(field.id, value);
    }
    if (action.confirmation)
        body.insert(QStringLiteral("confirmation"), WorkspaceAdminJSON::string(confirmation));
    return body;
}

} // namespace workspaceadminform

} // namespace quendel
