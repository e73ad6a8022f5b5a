#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QUrl>

class QNetworkAccessManager;

namespace quendel::test {

/// The outcome of one request made through QNetworkAccessManager.
struct FetchResult {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; ///< 0 when no HTTP answer came
    QByteArray body;
    QByteArray location;
    QByteArray contentType;
};

/// Sends one request (redirects not followed) and spins the event loop until it ends.
FetchResult fetch(QNetworkAccessManager &manager, const QByteArray &method, const QUrl &url,
                  const QByteArray &body = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});

/// `url` built from already encoded text, so tests control every byte of path and query.
QUrl encodedUrl(const QUrl &base, const QByteArray &pathAndQuery);

} // namespace quendel::test
