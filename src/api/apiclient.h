#pragma once

#include "api/accesstokenproviding.h"
#include "api/apilogger.h"
#include "api/apirequest.h"
#include "api/apiresponserules.h"
#include "api/json/jsonparser.h"
#include "api/workspacecontextproviding.h"
#include "core/boundednetworkaccessmanager.h"
#include "core/servicehosts.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

namespace quendel {

/// The one client of the service's REST API. Every endpoint operation goes through `request`,
/// which adds the bearer token and the workspace header, retries once after a forced token
/// refresh, logs without secrets, maps failure statuses to `APIError` and decodes the reply.
/// Main thread only.
class APIClient : public QObject {
    Q_OBJECT

public:
    static constexpr int transferTimeoutMs = 60'000;

    /// `tokens` must outlive the client.
    APIClient(AccessTokenProviding &tokens, const ServiceHosts &hosts, QObject *parent = nullptr);
    ~APIClient() override;

    /// The API host followed by "/v1": the default base of every request.
    const QUrl &baseURL() const { return m_baseURL; }
    /// The web application's host followed by "/api".
    const QUrl &appAPIBaseURL() const { return m_appAPIBaseURL; }
    /// The audio host followed by "/audio".
    const QUrl &transcriptAudioBaseURL() const { return m_transcriptAudioBaseURL; }

    AccessTokenProviding &authManager() const { return m_tokens; }
    QNetworkAccessManager &networkAccessManager() { return m_network; }
    const APILogger &logger() const { return m_logger; }

    /// Attaches the workspace context, held weakly. `context` must implement
    /// `WorkspaceContextProviding`; null detaches.
    void setWorkspaceContext(QObject *context);
    /// The attached context, or null when none is attached or it has been destroyed.
    WorkspaceContextProviding *workspaceContext() const { return m_workspaceContext.get(); }

    /// The key that ties caches and saved state to one sign-in session and workspace: the
    /// context's session identifier in upper case, ":", and the selected organization workspace
    /// or "personal" (":personal" without a context).
    QString cacheScopeKey() const;

    /// Sends `request` and decodes the reply as `T` (`T::decode` from a JSON object or value, keys
    /// converted from snake_case). Throws `APIError`, the token provider's errors, `TransportError`,
    /// decoding errors unchanged, and the cancellation error when the workspace session changed or
    /// the request was cancelled while it waited.
    template <typename T>
    QCoro::Task<T> request(APIRequest request);

private:
    struct Reply {
        int statusCode = 0;
        QByteArray body;
    };
    /// Decides whether a reply's body is a failed job to hand back as the result.
    using FailedJobCheck = std::function<bool(int statusCode, const QByteArray &body)>;

    QCoro::Task<Reply> perform(APIRequest request, FailedJobCheck failedJob);

    AccessTokenProviding &m_tokens;
    QUrl m_baseURL;
    QUrl m_appAPIBaseURL;
    QUrl m_transcriptAudioBaseURL;
    BoundedNetworkAccessManager m_network;
    APILogger m_logger;
    WeakWorkspaceContext m_workspaceContext;
};

template <typename T>
QCoro::Task<T> APIClient::request(APIRequest request)
{
    std::optional<T> failedJob;
    FailedJobCheck check;
    if constexpr (ReportsFailedJob<T>) {
        check = [&failedJob](int statusCode, const QByteArray &body) {
            try {
                T record = decodeJson<T>(body);
                if (record.isFailedJob(statusCode)) {
                    failedJob = std::move(record);
                    return true;
                }
            } catch (const DecodingError &) {
                // An undecodable body is an ordinary failure.
            }
            return false;
        };
    }
    const Reply reply = co_await perform(std::move(request), std::move(check));
    if (failedJob)
        co_return std::move(*failedJob);
    if constexpr (AcceptsEmptySuccessBody<T>) {
        if (reply.body.isEmpty())
            co_return T::fromEmptySuccessBody();
    }
    co_return decodeJson<T>(reply.body);
}

} // namespace quendel
