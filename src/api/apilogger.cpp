/*
 * Builds the log lines for API requests, responses and failures and writes them to the application
 * log. Headers, query values and bodies each pass through their own redaction before they are
 * joined into a line. The path text is the exception: the line builders insert it as given, so
 * callers must first make it with `pathDescription`. The builders return plain strings, and the
 * `log...` methods only add level and category.
 */
#include "api/apilogger.h"

#include "api/logredaction.h"
#include "api/servermessage.h"
#include "core/applog.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace quendel {

namespace {

const QString apiCategory = QStringLiteral("api");
// A logged response body larger than this is told by its size: a real reply that needs a preview is far smaller.
constexpr qsizetype maxRedactedBodyBytes = 1024 * 1024;

// Encoding also covers "&" and "=", so a value cannot look like a further item. The result is
// plain ASCII, which makes the Latin-1 conversion lossless.
QString encodedQueryPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QSet<QString> APILogger::defaultRedactedHeaderNames()
{
    // Names must be in lower case, because `redactHeaders` lowers a header's name before looking
    // it up; an entry with a capital letter would match nothing.
    return {QStringLiteral("authorization"), QStringLiteral("cookie"), QStringLiteral("set-cookie"),
            QStringLiteral("x-api-key")};
}

APILogger::APILogger(qint64 maxLoggedBodyLength, QSet<QString> redactedHeaderNames)
    : m_maxLoggedBodyLength(maxLoggedBodyLength)
    , m_redactedHeaderNames(std::move(redactedHeaderNames))
{
}

QString APILogger::pathDescription(const QString &path, const QueryItems &queryItems)
{
    if (queryItems.isEmpty())
        return path;
    QStringList parts;
    for (const QueryItem &item : queryItems) {
        QString part = encodedQueryPart(item.name);
        if (item.value) {
            // Either reason is enough: a sensitive name hides whatever value it has, and an
            // address is hidden under any name. An item without a value shows its name alone, so
            // limit=20 followed by a bare q reads "?limit=20&q".
            const bool hidden = isSensitiveKey(item.name) || isAddressValue(*item.value);
            part += QLatin1Char('=') + (hidden ? redactedMarker.toString() : encodedQueryPart(*item.value));
        }
        parts.append(part);
    }
    return path + QLatin1Char('?') + parts.join(QLatin1Char('&'));
}

// Compares plain, case-sensitive prefixes with no segment boundary: "workspaces/1/members"
// matches, and so would "exports". The text must come without a leading "/", or nothing matches.
bool APILogger::isAccountAdministrationPath(const QString &pathText)
{
    for (QLatin1String prefix : {QLatin1String("workspaces"), QLatin1String("billing"), QLatin1String("export"),
                                 QLatin1String("calendar")}) {
        if (pathText.startsWith(prefix))
            return true;
    }
    return false;
}

HeaderMap APILogger::redactHeaders(const HeaderMap &headers) const
{
    // Works on a copy; the names stay visible and only the values of listed headers are replaced.
    HeaderMap redacted = headers;
    for (auto it = redacted.begin(); it != redacted.end(); ++it) {
        if (m_redactedHeaderNames.contains(it.key().toLower()))
            it.value() = redactedMarker.toString();
    }
    return redacted;
}

QString APILogger::headersDescription(const HeaderMap &headers)
{
    if (headers.isEmpty())
        return QStringLiteral("<empty>");
    nlohmann::json object = nlohmann::json::object();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    // `dump` throws on strings that are not valid UTF-8. The fallback then lists the same headers
    // as "name=value" pairs, so the line is still written.
    try {
        // Slashes only occur inside JSON strings, so escaping them all keeps the text valid JSON.
        return QString::fromStdString(object.dump()).replace(QLatin1Char('/'), QLatin1String("\\/"));
    } catch (const nlohmann::json::exception &) {
        QStringList entries;
        for (auto it = headers.begin(); it != headers.end(); ++it)
            entries.append(it.key() + QLatin1Char('=') + it.value());
        return entries.join(QLatin1String("; "));
    }
}

// Names are compared as sent, case included. Two "Set-Cookie" headers with a=1 and b=2 become one
// entry "a=1, b=2".
HeaderMap APILogger::headerStrings(const QList<QNetworkReply::RawHeaderPair> &headers)
{
    HeaderMap strings;
    for (const auto &[name, value] : headers) {
        const QString key = QString::fromLatin1(name);
        const QString text = QString::fromLatin1(value);
        // A header sent more than once keeps every value.
        if (strings.contains(key))
            strings[key] += QLatin1String(", ") + text;
        else
            strings.insert(key, text);
    }
    return strings;
}

QString APILogger::bodyPreview(const std::optional<QByteArray> &body) const
{
    if (!body || body->isEmpty())
        return QStringLiteral("<empty>");
    // The limit counts bytes, not characters. With a limit of 2048, a body of 2048 bytes is shown
    // whole, while one of 3000 is cut to its first 2048 and marked. `first` must not be asked for
    // more than the body holds, hence the choice of length.
    const bool truncated = body->size() > m_maxLoggedBodyLength;
    const QByteArrayView head = QByteArrayView(*body).first(truncated ? m_maxLoggedBodyLength : body->size());
    QString preview = decodeUtf8(head).value_or(QStringLiteral("<non-utf8 body>"));
    if (truncated)
        preview += QLatin1String(" (truncated)");
    return preview;
}

// The checks run from strictest to mildest: an administration path hides even the size, a body
// over 1 MiB gives only its size, and the rest is redacted and then cut. Redaction has to come
// before the cut, since it parses the body and a shortened JSON text would no longer parse.
QString APILogger::responseBodyText(const QByteArray &body, const QString &pathText) const
{
    if (isAccountAdministrationPath(pathText))
        return QStringLiteral("<account administration>");
    // Redaction parses the whole body for a preview of its first bytes: past this size that parse would
    // hold the window for a line of log, so only the size is told.
    if (body.size() > maxRedactedBodyBytes)
        return QStringLiteral("<%1 bytes, not shown>").arg(body.size());
    return bodyPreview(redactLoggedBody(body));
}

// A body that is given wins over `streamedBody`, which only chooses the placeholder when there is
// none. A plain call reads like "GET /jobs?limit=20 headers={...} body=<empty>".
QString APILogger::requestLine(const QNetworkRequest &request, const QByteArray &method,
                               const std::optional<QByteArray> &body, const QString &pathText,
                               bool streamedBody) const
{
    HeaderMap headers;
    for (const QByteArray &name : request.rawHeaderList())
        headers.insert(QString::fromLatin1(name), QString::fromLatin1(request.rawHeader(name)));
    QString bodyText;
    if (body)
        bodyText = isAccountAdministrationPath(pathText) ? QStringLiteral("<account administration>")
                                                         : bodyPreview(redactLoggedBody(*body));
    else
        bodyText = streamedBody ? QStringLiteral("<streamed body>") : QStringLiteral("<empty>");
    // An empty method is shown as GET, so the line always starts with a verb.
    const QString verb = method.isEmpty() ? QStringLiteral("GET") : QString::fromLatin1(method);
    return verb + QLatin1String(" /") + pathText + QLatin1String(" headers=")
        + headersDescription(redactHeaders(headers)) + QLatin1String(" body=") + bodyText;
}

// The raw pairs are first merged into a map, so redaction by name covers all values of a repeated
// header at once.
QString APILogger::responseLine(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers,
                                const QByteArray &body, const QString &pathText) const
{
    return QLatin1String("Response /") + pathText + QLatin1String(" status=") + QString::number(statusCode)
        + QLatin1String(" headers=") + headersDescription(redactHeaders(headerStrings(headers)))
        + QLatin1String(" body=") + responseBodyText(body, pathText);
}

// Leaves the headers out; `APIClient::perform` has already logged them in the response line for
// the same reply.
QString APILogger::failureLine(int statusCode, const QByteArray &body, const QString &pathText) const
{
    return QLatin1String("API /") + pathText + QLatin1String(" failed with status ") + QString::number(statusCode)
        + QLatin1String(". Body: ") + responseBodyText(body, pathText);
}

void APILogger::logRequest(const QNetworkRequest &request, const QByteArray &method,
                           const std::optional<QByteArray> &body, const QString &pathText, bool streamedBody) const
{
    log(requestLine(request, method, body, pathText, streamedBody), AppLogLevel::Debug, apiCategory);
}

void APILogger::logResponse(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers,
                            const QByteArray &body, const QString &pathText) const
{
    log(responseLine(statusCode, headers, body, pathText), AppLogLevel::Debug, apiCategory);
}

// Written at error level, unlike the debug lines for requests and responses, so a failure stands
// out from ordinary traffic.
void APILogger::logFailure(int statusCode, const QByteArray &body, const QString &pathText) const
{
    log(failureLine(statusCode, body, pathText), AppLogLevel::Error, apiCategory);
}

} // namespace quendel
