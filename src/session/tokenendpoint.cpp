/*
 * Sends one OAuth grant as a form POST and turns the outcome into a token or an exception.
 * `requestToken()` suspends until the size-limited reply is whole, then checks in order for a
 * vanished reply, an oversized or unreadable body, a missing HTTP status and a status outside 2xx
 * before it decodes the JSON. Failed statuses and decoding errors are logged before they are
 * thrown.
 */
#include "session/tokenendpoint.h"

#include "api/json/jsonparser.h"
#include "api/replystatus.h"
#include "core/error.h"
#include "core/replysizelimit.h"
#include "core/transfererror.h"
#include "session/autherror.h"
#include "session/tokenlog.h"

#include <QNetworkReply>
#include <QPointer>

namespace quendel {

TokenEndpoint::TokenEndpoint(QUrl tokenURL)
    : m_tokenURL(std::move(tokenURL))
{
}

TokenEndpoint::~TokenEndpoint()
{
    // A grant still waiting ends with the cancellation error on the next turn.
    abandonReplies(m_network);
}

QByteArray TokenEndpoint::formEncodedBody(const QMap<QString, QString> &parameters)
{
    // Pairs follow the map's key order. The value "a+b/c" under "code" becomes "code=a%2Bb/c": a
    // bare plus would be read as a space, while the slash is exempted.
    QByteArrayList pairs;
    for (auto it = parameters.begin(); it != parameters.end(); ++it)
        pairs.append(QUrl::toPercentEncoding(it.key(), "/?") + '=' + QUrl::toPercentEncoding(it.value(), "/?"));
    return pairs.join('&');
}

QCoro::Task<TokenResponse> TokenEndpoint::requestToken(QMap<QString, QString> parameters, bool isRefresh,
                                                       CancellationToken cancellation)
{
    // A grant cancelled beforehand is neither logged nor sent.
    cancellation.throwIfCancelled();
    logTokenRequest(parameters);
    QNetworkRequest request(m_tokenURL);
    request.setTransferTimeout(transferTimeoutMs);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("Accept", "application/json");
    ReplySizeLimit::prepare(request);
    ScopedReply owner{m_network.post(request, formEncodedBody(parameters))};
    const QPointer<QNetworkReply> &reply = owner.reply;
    ReplySizeLimit limit(reply, maxReplyBytes);
    limit.collectBody();
    CancellationToken::Registration aborting = abortOnCancel(reply, cancellation);
    co_await limit.whole();
    aborting.reset();
    // The reply can be destroyed during the wait, for instance along with this endpoint, so the
    // code from here on uses locals and no members.
    if (!reply)
        throw CancellationError();
    if (limit.exceeded())
        throw ReplyTooLargeError();
    if (limit.unreadable())
        throw AuthError(AuthError::Kind::InvalidResponse);

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (reply->error() == QNetworkReply::NoError)
            throw AuthError(AuthError::Kind::InvalidResponse);
        // A transfer timeout also ends as `OperationCanceledError`; only together with a cancelled
        // token does it count as the caller's cancellation.
        throwTransferFailure(*reply, reply->error() == QNetworkReply::OperationCanceledError && cancellation.isCancelled());
    }
    const int statusCode = status.toInt();
    const QByteArray body = limit.body();
    const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (statusCode < 200 || statusCode > 299) {
        logTokenEndpointFailure(statusCode, body, contentType);
        // Only a refresh reads 400 or 401 as a rejected refresh token; for another grant the same
        // status is a server error.
        if (isRefresh && (statusCode == 400 || statusCode == 401))
            throw AuthError(AuthError::Kind::InvalidRefreshToken);
        throw AuthError::serverError(statusCode);
    }
    try {
        co_return decodeJson<TokenResponse>(body);
    } catch (const DecodingError &error) {
        logTokenDecodeFailure(error, body, contentType);
        throw;
    }
}

} // namespace quendel
