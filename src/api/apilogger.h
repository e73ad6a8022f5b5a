#pragma once

#include "api/queryitem.h"

#include <QByteArray>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QString>
#include <optional>

namespace quendel {

/// Header names and their values, as logged.
using HeaderMap = QMap<QString, QString>;

/// Writes the API request, response and failure lines (category "api") without secrets: listed
/// headers, sensitive query and body values and addresses are hidden, account-administration
/// bodies are not shown, and body previews are cut at `maxLoggedBodyLength` bytes.
class APILogger {
public:
    static constexpr qint64 defaultMaxLoggedBodyLength = 2048;
    static QSet<QString> defaultRedactedHeaderNames();

    explicit APILogger(qint64 maxLoggedBodyLength = defaultMaxLoggedBodyLength,
                       QSet<QString> redactedHeaderNames = defaultRedactedHeaderNames());

    qint64 maxLoggedBodyLength() const { return m_maxLoggedBodyLength; }
    const QSet<QString> &redactedHeaderNames() const { return m_redactedHeaderNames; }

    /// The path text of the lines: the path, and "?" with the query when there are items, the
    /// values of sensitive names and address values hidden.
    static QString pathDescription(const QString &path, const QueryItems &queryItems);

    /// The debug request line. `body` is the bytes sent (none for a request without a body);
    /// `streamedBody` marks a request whose body is read from a stream.
    void logRequest(const QNetworkRequest &request, const QByteArray &method, const std::optional<QByteArray> &body,
                    const QString &pathText, bool streamedBody = false) const;
    /// The debug response line.
    void logResponse(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers, const QByteArray &body,
                     const QString &pathText) const;
    /// The error line of a status outside 200 to 299.
    void logFailure(int statusCode, const QByteArray &body, const QString &pathText) const;

    /// The line texts, without writing them.
    QString requestLine(const QNetworkRequest &request, const QByteArray &method,
                        const std::optional<QByteArray> &body, const QString &pathText, bool streamedBody) const;
    QString responseLine(int statusCode, const QList<QNetworkReply::RawHeaderPair> &headers, const QByteArray &body,
                         const QString &pathText) const;
    QString failureLine(int statusCode, const QByteArray &body, const QString &pathText) const;

    HeaderMap redactHeaders(const HeaderMap &headers) const;
    static QString headersDescription(const HeaderMap &headers);
    static HeaderMap headerStrings(const QList<QNetworkReply::RawHeaderPair> &headers);
    /// At most `maxLoggedBodyLength` bytes of `body` as text, "<empty>" for none, "<non-utf8 body>"
    /// when they are not UTF-8, " (truncated)" appended when the body is longer.
    QString bodyPreview(const std::optional<QByteArray> &body) const;

    /// True for paths whose bodies are never logged ("workspaces", "billing", "export",
    /// "calendar" as plain prefixes).
    static bool isAccountAdministrationPath(const QString &pathText);

private:
    QString responseBodyText(const QByteArray &body, const QString &pathText) const;

    qint64 m_maxLoggedBodyLength;
    QSet<QString> m_redactedHeaderNames;
};

} // namespace quendel
