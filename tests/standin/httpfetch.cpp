/*
 * Turns an asynchronous QNetworkAccessManager request into a blocking call that returns plain
 * values, and builds request URLs from encoded text.
 */
#include "httpfetch.h"

#include "support/testsupport.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace quendel::test {

FetchResult fetch(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
                  const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A null body selects the overload without one; an empty but non-null body is still passed on
    // as a body.
    QNetworkReply *reply = body.isNull() ? manager.sendCustomRequest(request, method)
                                         : manager.sendCustomRequest(request, method, body);
    waitUntil([reply] { return reply->isFinished(); });
    FetchResult result;
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.location = reply->rawHeader("Location");
    result.contentType = reply->rawHeader("Content-Type");
    reply->deleteLater();
    return result;
}

QUrl encodedUrl(const QUrl &base, const QByteArray &pathAndQuery)
{
    // Joining bytes before a strict parse keeps escapes: "/a%2Fb" stays one encoded segment
    // instead of being decoded and split.
    return QUrl::fromEncoded(base.toEncoded() + pathAndQuery, QUrl::StrictMode);
}

} // namespace quendel::test
