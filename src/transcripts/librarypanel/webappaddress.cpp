#include "transcripts/librarypanel/webappaddress.h"

#include "api/apierror.h"
#include "api/apiurl.h"

namespace quendel {

bool isBrowsableAddress(const QUrl &address)
{
    const QString scheme = address.scheme();
    return address.isValid() && (scheme == QStringLiteral("https") || scheme == QStringLiteral("http"))
        && !address.host().isEmpty();
}

std::optional<QUrl> webAppTranscriptAddress(const QUrl &origin, const QString &transcriptUuid,
                                            const std::optional<QString> &workspaceUuid)
{
    if (!isBrowsableAddress(origin))
        return std::nullopt;
    QueryItems query;
    if (workspaceUuid)
        query.append({QStringLiteral("workspace_uuid"), *workspaceUuid});
    try {
        const QUrl address = requestURL(origin, pathSegment(transcriptUuid), query);
        if (!isBrowsableAddress(address))
            return std::nullopt;
        return address;
    } catch (const APIError &) {
        return std::nullopt;
    }
}

} // namespace quendel
