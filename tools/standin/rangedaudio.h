#pragma once

#include "standin/standinserver.h"

#include <QByteArray>
#include <optional>

namespace quendel::standin {

/// An audio file as a host with byte ranges serves it: HEAD with its length, GET whole or of one
/// range "bytes=a-b" / "bytes=a-" (206 with Content-Range; 416 past the end), with
/// "Accept-Ranges: bytes".
Reply rangedAudioReply(const RecordedRequest &request, const QByteArray &audio,
                       const QByteArray &contentType = "audio/ogg");

/// Serves `audio` at `pattern` for HEAD and GET by `rangedAudioReply`; with `bearer`, a request
/// without "Authorization: Bearer <bearer>" is answered 401.
void installRangedAudioRoute(StandinServer &server, const QByteArray &pattern, QByteArray audio,
                             std::optional<QByteArray> bearer = std::nullopt,
                             const QByteArray &contentType = "audio/ogg");

} // namespace quendel::standin
