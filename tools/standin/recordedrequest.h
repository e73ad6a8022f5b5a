#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// One request as the stand-in service received it: the raw bytes of the request line, the
/// headers and the body, plus decoded views of the path and query.
struct RecordedRequest {
    QByteArray method;                                  ///< as sent, e.g. "GET"
    QByteArray target;                                  ///< raw request target, e.g. "/v1/a%2Fb?q=C%2B%2B"
    QByteArray rawPath;                                 ///< target before "?", still percent-encoded
    QByteArray rawQuery;                                ///< target after "?", still encoded ("" when none)
    QList<QPair<QByteArray, QByteArray>> headers;       ///< in arrival order, names as sent
    QByteArray body;                                    ///< de-chunked when sent chunked
    QMap<QString, QString> pathParams;                  ///< decoded values of the matched route's {name} segments

    /// The path with percent-encoding undone ("/v1/a%2Fb" reads "/v1/a/b"; use `pathSegments`
    /// to tell an encoded "/" from a separator).
    QString path() const;
    /// The raw path split at "/", each segment decoded on its own ("/v1/a%2Fb" gives "v1", "a/b").
    QStringList pathSegments() const;
    /// Decoded query items in order; "+" reads as a space, as a web server reads it.
    QList<QPair<QString, QString>> queryItems() const;
    /// First value of a query item ("" when absent).
    QString queryValue(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
    /// First value of a header, compared case-insensitively ("" when absent).
    QByteArray header(const QByteArray &name) const;
    /// The body read as application/x-www-form-urlencoded.
    QList<QPair<QString, QString>> formItems() const;
    /// The body parsed as JSON (null when it is not JSON).
    nlohmann::json jsonBody() const;
};

/// Splits "a=1&b=2" into decoded pairs ("+" reads as a space); an item without "=" has an empty value.
QList<QPair<QString, QString>> decodeFormItems(const QByteArray &encoded);

} // namespace quendel::standin
