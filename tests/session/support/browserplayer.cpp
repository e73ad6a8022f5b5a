#include "session/support/browserplayer.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace quendel::test {

namespace {

QString queryValue(const QUrl &url, const QString &name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

} // namespace

BrowserPlayer::BrowserPlayer(QObject *parent)
    : QObject(parent)
{
}

std::function<bool(const QUrl &)> BrowserPlayer::opener()
{
    return [this](const QUrl &address) {
        m_opened.append(address);
        if (!m_opens)
            return false;
        QTimer::singleShot(0, this, [this, address] { visit(address); });
        return true;
    };
}

QUrl BrowserPlayer::redirectURI() const
{
    return m_opened.isEmpty() ? QUrl()
                              : QUrl(queryValue(m_opened.last(), QStringLiteral("redirect_uri")), QUrl::StrictMode);
}

void BrowserPlayer::visit(const QUrl &authorizeURL)
{
    if (m_mode == Mode::Idle)
        return;
    if (m_mode == Mode::CallLoopback) {
        const QUrl redirect(queryValue(authorizeURL, QStringLiteral("redirect_uri")), QUrl::StrictMode);
        const QByteArray query = m_callbackQuery(queryValue(authorizeURL, QStringLiteral("state")));
        callLoopback(QUrl::fromEncoded(redirect.toEncoded() + '?' + query, QUrl::StrictMode));
        return;
    }
    QNetworkRequest request(authorizeURL);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        const QByteArray location = reply->rawHeader("Location");
        if (!location.isEmpty())
            callLoopback(QUrl::fromEncoded(location, QUrl::StrictMode));
    });
}

void BrowserPlayer::callLoopback(const QUrl &address)
{
    QNetworkReply *reply = m_network.get(QNetworkRequest(address));
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        m_loopbackStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    });
}

} // namespace quendel::test
