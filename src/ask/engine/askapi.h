#pragma once

#include "ask/engine/askbootstrap.h"
#include "ask/engine/askclienterror.h"
#include "ask/engine/askconversation.h"
#include "ask/engine/askhistory.h"
#include "ask/engine/askmessagepage.h"
#include "ask/engine/askrun.h"
#include "ask/engine/askscope.h"
#include "ask/engine/askscopetranscripts.h"
#include "ask/engine/asksourceresponse.h"
#include "api/apiclient.h"
#include "api/apierror.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel::ask {

/// The client of the Ask service under the API host's "/v1/ask". Every call goes through the API
/// client's one request with this service's own rules: a 40-second timeout, the bearer token but no
/// workspace header, no "Accept", one forced refresh and retry after a 401, nothing logged, and
/// failures as `AskClientError`. Identifiers go into paths as one percent-encoded segment each.
/// Main thread only.
class AskAPI {
public:
    static constexpr int timeoutMs = 40'000;

    /// The reply of a deletion; "deleted" must be present, its value is not used.
    struct Result {
        bool deleted = false;
        static Result decode(const JsonObject &object) { return {object.requiredBool("deleted")}; }
    };

    /// One call: a path relative to the root, its query, an optional JSON body and idempotency key.
    struct Request {
        QByteArray method = QByteArrayLiteral("GET");
        QString path;
        QueryItems query;
        std::optional<QByteArray> body;
        std::optional<QString> idempotencyKey;
        std::optional<CancellationToken> cancellation;
    };

    /// `client` must outlive this object.
    explicit AskAPI(APIClient &client);

    /// The client its requests go through (its token also fetches a source's audio).
    APIClient &client() const { return m_client; }

    /// The API host's base address followed by "/v1/ask".
    const QUrl &root() const { return m_root; }
    AccessTokenProviding &tokens() const { return m_client.authManager(); }
    QNetworkAccessManager &network() const { return m_client.networkAccessManager(); }

    /// Sends `request` and decodes the reply as `T`. Throws `AskClientError` for a failure status
    /// (from its body), a non-HTTP answer ("invalid_response") or an identifier that cannot stand in
    /// a path ("invalid_url"); token, transport and decoding errors pass unchanged.
    template <typename T>
    QCoro::Task<T> request(Request request);

    QCoro::Task<AskBootstrap> bootstrap();
    /// `text` is sent as it is, percent-encoded ("&", "+", "=", "?" and "#" included).
    QCoro::Task<AskScopeTranscripts> scopeTranscripts(QString text, std::optional<CancellationToken> cancellation);
    QCoro::Task<AskHistory> history(qint64 offset);
    QCoro::Task<AskConversation> conversation(QString conversationID);
    QCoro::Task<AskMessagePage> olderMessages(QString conversationID, QString beforeMessageID);
    /// The body holds "scope", "timezone" and "locale"; the question follows with `postMessage`.
    QCoro::Task<AskConversation> createConversation(AskScope scope, QString timezone, QString locale);
    QCoro::Task<AskRun> postMessage(QString conversationID, QString query, QString idempotencyKey);
    QCoro::Task<AskRun> cancelRun(QString runID);
    QCoro::Task<AskRun> retryRun(QString runID);
    QCoro::Task<void> deleteConversation(QString conversationID);
    QCoro::Task<AskSourceResponse> sourcePage(QString transcriptUuid, QString workspaceUuid, qint64 offset);

    /// The address of a run's event stream. Throws `AskClientError` "invalid_url" for an identifier
    /// that cannot stand in a path.
    QUrl eventsURL(const QString &runID) const;

    /// `identifier` as one path segment; "invalid_url" for "", "." and "..".
    static QString segment(const QString &identifier);

private:
    static APIRequest clientRequest(Request request, const QUrl &root);
    /// The Ask error for what the API client threw.
    [[noreturn]] static void throwAskError(const APIError &error);

    APIClient &m_client;
    QUrl m_root;
};

template <typename T>
QCoro::Task<T> AskAPI::request(Request request)
{
    APIRequest call = clientRequest(std::move(request), m_root);
    auto sending = m_client.request<T>(std::move(call));
    try {
        co_return co_await std::move(sending);
    } catch (const APIError &error) {
        throwAskError(error);
    }
}

} // namespace quendel::ask
