/*
 * Composes the settings keys for exports under way from a fixed prefix and variable parts, each
 * part preceded by a dot. The account and workspace parts come from the last two functions, and
 * both key builders must be given the same values on writing and reading for an entry to be found
 * again.
 */
#include "export/exportstoragekeys.h"

#include "api/apiclient.h"
#include "api/models/userprofile.h"
#include "api/workspacecontextproviding.h"
#include "export/exportselection.h"

#include <QStringList>

namespace quendel {

namespace {

QString keyPart(QString part)
{
    // For example, "a/b" becomes "a%2Fb". The part is taken by value, so the caller's string stays
    // unchanged.
    return part.replace(u'/', QLatin1String("%2F")).replace(u'\\', QLatin1String("%5C"));
}

QString joined(const QString &prefix, const QStringList &parts)
{
    QString key = prefix;
    for (const QString &part : parts)
        key += u'.' + keyPart(part);
    return key;
}

} // namespace

QString exportResumeKey(const QString &accountKey, const QString &workspaceKey)
{
    return joined(QStringLiteral("quendel.export.resume"), {accountKey, workspaceKey});
}

QString exportPendingKey(const QString &accountKey, const QString &workspaceKey, const ExportSelection &selection)
{
    return joined(QStringLiteral("quendel.export"),
                  {accountKey, workspaceKey, selection.transcriptUUID, selection.contentType, selection.language});
}

QString exportAccountKey(const UserProfile &user)
{
    return user.uuid.value_or(user.email);
}

QString exportWorkspaceKey(const APIClient &apiClient)
{
    const WorkspaceContextProviding *context = apiClient.workspaceContext();
    // A missing context and a context without an organization both end up as an empty optional.
    const std::optional<QString> organization = context ? context->organizationWorkspaceUUID() : std::nullopt;
    return organization.value_or(QStringLiteral("personal"));
}

} // namespace quendel
