/*
 * Decides which hosts an invitation link may name and takes the workspace id and token out of such
 * a link. Parsing checks scheme, host, path and fragment in turn and throws the same error at the
 * first mismatch, so a caller gets either a complete result or an exception.
 */
#include "workspaceadmin/invitationlink.h"

#include "core/servicehosts.h"
#include "workspaceadmin/workspaceadminerror.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace quendel {

namespace {

QString authorityOf(const QUrl &url)
{
    const QString host = url.host().toLower();
    return url.port() == -1 ? host : host + QLatin1Char(':') + QString::number(url.port());
}

} // namespace

QStringList invitationLinkHosts()
{
    const QString configured = qEnvironmentVariable("QUENDEL_INVITATION_HOSTS");
    if (!configured.trimmed().isEmpty()) {
        QStringList hosts;
        for (const QString &host : configured.split(QLatin1Char(','), Qt::SkipEmptyParts))
            hosts.append(host.trimmed().toLower());
        return hosts;
    }
    const ServiceHosts service = ServiceHosts::fromEnvironment();
    return {authorityOf(service.webHost), authorityOf(service.appHost)};
}

InvitationLink parseInvitationLink(const QString &text, const QStringList &hosts)
{
    const auto invalid = [] { return WorkspaceAdminError::invalidLink(); };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != QLatin1String("https"))
        throw invalid();
    if (!hosts.contains(authorityOf(url)) || url.host().isEmpty())
        throw invalid();
    // The authority is searched for "@" as well, since the first two tests see only a name or
    // password that is not empty.
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.authority().contains(QLatin1Char('@')))
        throw invalid();

    const QStringList pieces = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The marker must be the last segment but one. In "/a/workspace-invitation/UUID" it is at 1 of
    // 3 pieces, and 1 equals 3 - 2.
    const qsizetype marker = pieces.indexOf(QStringLiteral("workspace-invitation"));
    if (marker < 0 || marker != pieces.size() - 2)
        throw invalid();
    static const QRegularExpression uuidForm(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString uuid = pieces.last();
    if (!uuidForm.match(uuid).hasMatch())
        throw invalid();

    if (!url.hasFragment())
        throw invalid();
    const QUrlQuery fragment(url.fragment(QUrl::FullyEncoded));
    static const QRegularExpression tokenForm(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    // Other fragment items are skipped. The first "token" decides: if malformed, the link is
    // rejected without trying later ones.
    for (const auto &[name, value] : fragment.queryItems(QUrl::FullyDecoded)) {
        if (name != QLatin1String("token"))
            continue;
        if (!tokenForm.match(value).hasMatch())
            throw invalid();
        return {uuid.toLower(), value.toLower()};
    }
    throw invalid();
}

} // namespace quendel
