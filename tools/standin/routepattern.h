#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace quendel::standin {

/// Whether a raw (still percent-encoded) request path matches a route pattern such as
/// "/v1/transcripts/{id}/action". Literal segments must equal the raw segment exactly; a "{name}"
/// segment matches one non-empty raw segment (so "a%2Fb" is one segment), and its decoded value
/// goes into `params` when given. The query is not part of the path.
bool matchRoutePattern(const QByteArray &pattern, const QByteArray &rawPath,
                       QMap<QString, QString> *params = nullptr);

} // namespace quendel::standin
