#include "standinsignin.h"

#include "standin/standinoauth.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::test {

QString signInAtStandin(standin::StandinServer &server)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(server.baseUrl().toString() + QLatin1String(standin::StandinOAuth::tokenPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), server.oauth().mintRefreshToken());
    form.addQueryItem(QStringLiteral("client_id"), server.serviceHosts().oauthClientId);
    std::unique_ptr<QNetworkReply> reply(network.post(request, form.toString(QUrl::FullyEncoded).toUtf8()));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    return QString::fromStdString(nlohmann::json::parse(reply->readAll().toStdString()).value("access_token", ""));
}

} // namespace quendel::test
