// The start-up benchmark's peer: a bare Qt window that does what the signed-in window needs before its
// first paint and no more. It trades the refresh token for an access token, fetches the library's
// first page from the service and shows its titles in a QListView (uniform item sizes), then writes
// the same "startup:" line as the application's start-up trace once the list has painted its rows.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringListModel>
#include <QTimer>
#include <QUrlQuery>
#include <chrono>
#include <cstdio>

namespace {

const auto start = std::chrono::steady_clock::now();

class FirstRowsPaint : public QObject {
public:
    explicit FirstRowsPaint(QListView &list)
        : m_list(list)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched == m_list.viewport() && m_list.model()->rowCount() > 0) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(0, this, [] {
                const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(stderr, "startup: %8.1f ms  first paint of the signed-in window with its library rows\n",
                             elapsed);
                std::fflush(stderr);
            });
        }
        return false;
    }

private:
    QListView &m_list;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QString api = qEnvironmentVariable("QUENDEL_API_HOST");
    QStringListModel titles;
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&titles);
    list.resize(1440, 900);
    FirstRowsPaint painted(list);
    list.show();

    QNetworkAccessManager network;
    QNetworkRequest tokenRequest(QUrl(api + QStringLiteral("/v1/oauth/token")));
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), qEnvironmentVariable("QUENDEL_BENCH_REFRESH_TOKEN"));
    form.addQueryItem(QStringLiteral("client_id"), qEnvironmentVariable("QUENDEL_OAUTH_CLIENT_ID"));
    QNetworkReply *tokenReply = network.post(tokenRequest, form.toString(QUrl::FullyEncoded).toUtf8());
    QObject::connect(tokenReply, &QNetworkReply::finished, &list, [&] {
        tokenReply->deleteLater();
        const QString token = QJsonDocument::fromJson(tokenReply->readAll()).object().value(QStringLiteral("access_token")).toString();
        QNetworkRequest listRequest(QUrl(api + QStringLiteral("/v1/transcript/list/")));
        listRequest.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply *listReply = network.get(listRequest);
        QObject::connect(listReply, &QNetworkReply::finished, &list, [&titles, listReply] {
            listReply->deleteLater();
            QStringList rows;
            const QJsonArray transcripts = QJsonDocument::fromJson(listReply->readAll()).object().value(QStringLiteral("transcripts")).toArray();
            for (const QJsonValue &transcript : transcripts)
                rows.append(transcript.toObject().value(QStringLiteral("headline")).toString());
            titles.setStringList(rows);
        });
    });
    return application.exec();
}
