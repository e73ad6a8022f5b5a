#pragma once

#include "standin/standinserver.h"

#include <QByteArray>
#include <chrono>

namespace quendel::standin {

/// Compressed answers, and answers no client should have to take whole, for the limits on what the
/// application reads.

/// `body` sent gzip-compressed ("Content-Encoding: gzip").
Reply gzipped(const QByteArray &body, const QByteArray &contentType = "application/json");

/// A body of `inflatedBytes` zeros sent gzip-compressed ("Content-Encoding: gzip"): a few
/// kilobytes on the wire per megabyte once inflated.
Reply compressedBomb(qint64 inflatedBytes, const QByteArray &contentType = "application/json");

/// A body that never ends and never falls silent: `piece` every `interval`, each request with a
/// stream of its own, until the client goes away.
StandinServer::Handler dripping(const QByteArray &piece, std::chrono::milliseconds interval,
                                const QByteArray &contentType = "application/octet-stream");

} // namespace quendel::standin
