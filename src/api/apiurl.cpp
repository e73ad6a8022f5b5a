/*
 * Builds request addresses from a base URL, a relative path and query items. Identifiers go
 * through pathSegment first, which escapes everything reserved; requestURL later splits the
 * finished path at "/" and escapes what is left without touching those escapes. Both refuse dot
 * segments, so no part can climb to another endpoint.
 */
#include "api/apiurl.h"

#include "api/apierror.h"

#include <QByteArray>

namespace quendel {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

// The characters a path segment may hold unescaped besides the unreserved ones.
bool isSegmentDelimiter(char c)
{
    return QByteArrayView("!$&'()*+,;=:@").contains(c);
}

QByteArray escapeSegment(const QString &segment)
{
    const QByteArray utf8 = segment.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        // A "%" stays only as part of a complete escape: "a%2Fb" is kept, while "50% off" becomes
        // "50%25%20off".
        const bool keptEscape = c == '%' && i + 2 < utf8.size() && isHexDigit(utf8.at(i + 1))
            && isHexDigit(utf8.at(i + 2));
        if (isUnreserved(c) || isSegmentDelimiter(c) || keptEscape) {
            out.append(c);
        } else {
            out.append('%');
            // The uchar cast keeps bytes above 0x7F from turning negative, and the padding gives a
            // newline "%0A" instead of "%A".
            out.append(QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper());
        }
    }
    return out;
}

bool isDotSegment(const QString &decoded)
{
    return decoded == QLatin1String(".") || decoded == QLatin1String("..");
}

} // namespace

QString pathSegment(const QString &identifier)
{
    if (identifier.isEmpty() || isDotSegment(identifier))
        throw APIError::invalidResponse();
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

QString encodedQuery(const QueryItems &items)
{
    QByteArray query;
    for (const QueryItem &item : items) {
        if (!query.isEmpty())
            query.append('&');
        query.append(QUrl::toPercentEncoding(item.name));
        // A present but empty value still writes "=": {a, "1+2"}, {b, none}, {c, ""} gives
        // "a=1%2B2&b&c=".
        if (item.value) {
            query.append('=');
            query.append(QUrl::toPercentEncoding(*item.value));
        }
    }
    return QString::fromLatin1(query);
}

QUrl requestURL(const QUrl &base, const QString &path, const QueryItems &items)
{
    QByteArray encodedPath = base.path(QUrl::FullyEncoded).toUtf8();
    // Each segment below brings its own "/", so base path "/api/" and "user" give "/api/user".
    while (encodedPath.endsWith('/'))
        encodedPath.chop(1);
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        const QByteArray escaped = escapeSegment(segment);
        // The check runs on the decoded text so that "%2e%2E" is caught like "..".
        if (isDotSegment(QString::fromUtf8(QByteArray::fromPercentEncoding(escaped))))
            throw APIError::invalidResponse();
        encodedPath.append('/');
        encodedPath.append(escaped);
    }
    QUrl url = base;
    url.setPath(QString::fromLatin1(encodedPath), QUrl::StrictMode);
    // A null text removes a query inherited from the base; an empty one would leave a bare "?".
    if (items.isEmpty())
        url.setQuery(QString());
    else
        url.setQuery(encodedQuery(items), QUrl::StrictMode);
    url.setFragment(QString());
    if (!url.isValid() || url.isRelative())
        throw APIError::invalidResponse();
    return url;
}

} // namespace quendel
