/*
 * Runs one REST call from token to reply and hands back its status and body, or throws. The
 * identity of the workspace session is noted at the start and compared again after each wait, so
 * an answer to an earlier session ends as a cancellation. The token comes first, then the transfer
 * under a size limit, and then the outcome is sorted in a fixed order: too large, no usable
 * status, 401, failed job, other failure, success. A 401 runs the same path a second time after a
 * forced refresh.
 */
#include "api/apiclient.h"

#include "api/apierror.h"
#include "api/apiurl.h"
#include "api/replystatus.h"
#include "api/servermessage.h"
#include "api/tokenwait.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/replysizelimit.h"
#include "core/transfererror.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace quendel {

APIClient::APIClient(AccessTokenProviding &tokens, const ServiceHosts &hosts, QObject *parent)
    : QObject(parent)
    , m_tokens(tokens)
    , m_baseURL(ServiceHosts::join(hosts.apiHost, QStringLiteral("/v1")))
    , m_appAPIBaseURL(ServiceHosts::join(hosts.appHost, QStringLiteral("/api")))
    , m_transcriptAudioBaseURL(ServiceHosts::join(hosts.audioHost, QStringLiteral("/audio")))
{
}

APIClient::~APIClient()
{
    // Calls still waiting end with the cancellation error on the next turn, not inside this destructor.
    abandonReplies(m_network);
}

void APIClient::setWorkspaceContext(QObject *context)
{
    m_workspaceContext = WeakWorkspaceContext(context);
}

QString APIClient::cacheScopeKey() const
{
    auto *context = workspaceContext();
    QString key;
    if (context)
        key = context->sessionID().toString(QUuid::WithoutBraces).toUpper();
    key += QLatin1Char(':');
    const std::optional<QString> organization = context ? context->organizationWorkspaceUUID() : std::nullopt;
    key += organization.value_or(QStringLiteral("personal"));
    return key;
}

QCoro::Task<APIClient::Reply> APIClient::perform(APIRequest request, FailedJobCheck failedJob)
{
    // The client can be destroyed while this coroutine is suspended, so members are used after a
    // wait only once this pointer has been checked.
    QPointer<APIClient> self(this);
    const std::optional<QUuid> snapshot = workspaceSessionOf(workspaceContext());
    const std::optional<CancellationToken> cancellation = request.cancellation;
    // Abandoned work ends quietly: a changed session, a cancelled caller or a client that is gone.
    const auto guardSession = [&] {
        // The order matters: testing `self` first keeps the last comparison from reading the
        // context of a destroyed client.
        if (!self || (cancellation && cancellation->isCancelled()) || workspaceSessionOf(self->workspaceContext()) != snapshot)
            throw CancellationError();
    };

    const QUrl base = request.baseURL.value_or(m_baseURL);
    // Settled before the token wait, so a different selection made during that wait does not
    // change where this call goes. An explicit value is kept even when it is "".
    std::optional<QString> workspace = request.workspaceUUID;
    if (!workspace && request.includeWorkspace) {
        if (auto *context = workspaceContext())
            workspace = context->organizationWorkspaceUUID();
    }
    const QUrl url = requestURL(base, request.path, request.queryItems);

    // A cancelled call asks for no token, and a cancel while the token is fetched ends the wait.
    guardSession();
    auto fetching = waitForToken(m_tokens.validAccessToken(), cancellation);
    const QString token = co_await std::move(fetching);
    // The network manager and the logger used below belong to the client, which this check has
    // just shown to be alive.
    guardSession();

    QNetworkRequest networkRequest(url);
    ReplySizeLimit::prepare(networkRequest);
    networkRequest.setTransferTimeout(request.timeoutMs.value_or(transferTimeoutMs));
    // No cache is attached, and none may answer for the service.
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    networkRequest.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!request.accept.isEmpty())
        networkRequest.setRawHeader("Accept", request.accept);
    if (request.idempotencyKey)
        networkRequest.setRawHeader("Idempotency-Key", request.idempotencyKey->toUtf8());
    if (workspace && !workspace->isEmpty())
        networkRequest.setRawHeader("X-Workspace-UUID", workspace->toUtf8());
    if (request.hasJSONBody)
        networkRequest.setRawHeader("Content-Type", "application/json");

    const QString pathText = APILogger::pathDescription(request.path, request.queryItems);
    if (request.logged)
        m_logger.logRequest(networkRequest, request.method, request.body, pathText);

    // A present but empty body still takes the overload with data; only a missing one sends the
    // request without a body.
    ScopedReply owner{request.body ? m_network.sendCustomRequest(networkRequest, request.method, *request.body)
                                  : m_network.sendCustomRequest(networkRequest, request.method)};
    ReplySizeLimit limit(owner.reply, request.maxReplyBytes);
    limit.collectBody();
    CancellationToken::Registration aborting = abortOnCancel(owner.reply, cancellation);
    co_await limit.whole();
    // The registration has done its work once the transfer is over; a later cancel is noticed by
    // `guardSession` instead.
    aborting.reset();
    // Both can be gone after the wait, the client through its destructor and the reply with it, so
    // this comes before `reply` is dereferenced.
    if (!self || !owner.reply)
        throw CancellationError();
    QNetworkReply *reply = owner.reply.data();
    // An abandoned call ends as a cancellation whatever became of its transfer.
    guardSession();
    // Tested ahead of the status, so an oversized reply fails as too large even with a 401 and
    // starts no token refresh.
    if (limit.exceeded()) {
        if (request.logged)
            log(QLatin1String("The reply to /") + pathText + QLatin1String(" passed ")
                    + QString::number(request.maxReplyBytes) + QLatin1String(" bytes and was stopped."),
                AppLogLevel::Error, QStringLiteral("api"));
        throw ReplyTooLargeError();
    }
    if (limit.unreadable())
        throw APIError::invalidResponse();
    const std::optional<int> status = finishedReplyStatus(*reply);
    if (!status)
        throw APIError::invalidResponse();

    const int statusCode = *status;
    const QByteArray body = limit.body();
    if (request.logged)
        m_logger.logResponse(statusCode, reply->rawHeaderPairs(), body, pathText);

    // At most two rounds: the first 401 forces a refresh and calls `perform` again with
    // `retryOn401` off, so a second 401 falls through to the failure branch and is thrown as a
    // server error. The refreshed token is not used here, because the second round asks for a
    // valid token itself.
    if (statusCode == 401 && request.retryOn401) {
        if (request.logged)
            log(QLatin1String("Received 401 for /") + pathText + QLatin1String(". Attempting token refresh."),
                AppLogLevel::Warning, QStringLiteral("api"));
        auto refreshing = waitForToken(m_tokens.refreshAccessToken(true), cancellation);
        co_await std::move(refreshing);
        guardSession();
        APIRequest retry = std::move(request);
        retry.retryOn401 = false;
        // The retry is pinned to the base and workspace of the first round. With
        // `includeWorkspace` off, a call that had no workspace stays without one instead of
        // picking up the current selection.
        retry.baseURL = base;
        retry.includeWorkspace = false;
        retry.workspaceUUID = workspace;
        co_return co_await perform(std::move(retry), std::move(failedJob));
    }

    // Placed before the status check so that a failed job sent with, say, status 500 becomes a
    // result: it is neither logged as a failure nor reported to the workspace context. The check
    // is empty for result types that report no failed jobs.
    if (failedJob && request.path.startsWith(QLatin1String("job/")) && failedJob(statusCode, body))
        co_return Reply{statusCode, body};

    if (statusCode < 200 || statusCode > 299) {
        if (request.logged)
            m_logger.logFailure(statusCode, body, pathText);
        // No wait lies between the last `guardSession` and this point, so the context told of the
        // failure still has the session the call was made in.
        if (workspace) {
            if (auto *context = workspaceContext())
                context->handleWorkspaceRequestFailure(statusCode);
        }
        throw APIError::serverError(statusCode, serverMessage(body), body);
    }
    co_return Reply{statusCode, body};
}

} // namespace quendel
