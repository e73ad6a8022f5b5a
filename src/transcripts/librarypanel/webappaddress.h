#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The web application's page of one transcript: `origin` with the transcript's uuid as one
/// percent-encoded path segment (a "?", "#" or "/" in it stays part of the uuid) and, in a team
/// workspace, the query item "workspace_uuid". Nothing when the origin is not an http or https
/// address or the uuid cannot stand as a path segment (empty, "." or "..").
std::optional<QUrl> webAppTranscriptAddress(const QUrl &origin, const QString &transcriptUuid,
                                            const std::optional<QString> &workspaceUuid);

/// Whether `address` may be handed to the browser: http or https with a host.
bool isBrowsableAddress(const QUrl &address);

} // namespace quendel
