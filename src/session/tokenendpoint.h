#pragma once

#include "core/boundednetworkaccessmanager.h"
#include "core/cancellationtoken.h"
#include "session/tokenresponse.h"

#include <QMap>
#include <QUrl>
#include <QCoro/QCoroTask>

namespace quendel {

/// The OAuth token endpoint: one form-encoded POST per grant, its failures mapped, its reply
/// decoded, and its log lines written without secrets. Redirects are followed within the token
/// endpoint's own origin only. Main thread.
class TokenEndpoint {
public:
    static constexpr int transferTimeoutMs = 60'000;
    /// The most of a reply that is read: a grant's answer is a few kilobytes.
    static constexpr qint64 maxReplyBytes = 256 * 1024;

    explicit TokenEndpoint(QUrl tokenURL);
    ~TokenEndpoint();
    TokenEndpoint(const TokenEndpoint &) = delete;
    TokenEndpoint &operator=(const TokenEndpoint &) = delete;

    /// Sends the grant in `parameters`. Throws `AuthError` InvalidRefreshToken for a refresh
    /// (`isRefresh`) answered 400 or 401, ServerError for any other status outside 2xx and
    /// InvalidResponse for an answer that is not HTTP or cannot be read, `ReplyTooLargeError` for a
    /// reply past `maxReplyBytes`; transport and decoding errors pass unchanged,
    /// and cancelling `cancellation` aborts the transfer with a cancellation.
    QCoro::Task<TokenResponse> requestToken(QMap<QString, QString> parameters, bool isRefresh,
                                            CancellationToken cancellation);

    /// "name=value" pairs joined by "&", every character but ASCII letters, digits and "-._~/?"
    /// percent-encoded (a space is "%20", never "+").
    static QByteArray formEncodedBody(const QMap<QString, QString> &parameters);

private:
    QUrl m_tokenURL;
    BoundedNetworkAccessManager m_network;
};

} // namespace quendel
