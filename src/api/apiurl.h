#pragma once

#include "api/queryitem.h"

#include <QString>
#include <QUrl>

namespace quendel {

/// `identifier` percent-encoded as exactly one path segment ("/", "?", "#", "%" and every other
/// reserved character escaped), for endpoint paths such as "transcript/" + pathSegment(id).
/// Throws `APIError::invalidResponse()` for an empty identifier, "." or "..", which would name
/// another endpoint.
QString pathSegment(const QString &identifier);

/// A query text with every name and value fully percent-encoded (a "+" goes out as "%2B"), in
/// the items' order; an item without a value is its name alone.
QString encodedQuery(const QueryItems &items);

/// The request address: `path` (relative, "/" separating segments, identifiers already escaped
/// with `pathSegment`) appended to `base`'s path, and the query when `items` is not empty.
/// Characters that may not stand in a path are escaped, escapes already present are kept.
/// Throws `APIError::invalidResponse()` when a segment is "." or "..", or the address is not valid.
QUrl requestURL(const QUrl &base, const QString &path, const QueryItems &items);

} // namespace quendel
