/*
 * Turns each Ask operation into a Request and sends it through the one request template, which
 * converts it with clientRequest, awaits the API client and maps an APIError through
 * throwAskError. Every identifier bound for a path goes through segment while the request is being
 * built, so a bad one fails before anything is sent. Methods without path identifiers hand the
 * task straight on; those with them are coroutines.
 */
#include "ask/engine/askapi.h"

#include "api/apiurl.h"

namespace quendel::ask {

namespace {

// Leaving the body out is not the same as sending an empty one: clientRequest takes the body's
// presence as the sign of a JSON call.
AskAPI::Request call(QByteArray method, QString path, QueryItems query = {}, std::optional<QByteArray> body = std::nullopt)
{
    AskAPI::Request request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    request.body = std::move(body);
    return request;
}

// The body of a call that sends an empty object.
QByteArray emptyObject()
{
    return QByteArrayLiteral("{}");
}

} // namespace

// The root is worked out once here, so a later change of the client's base address would not be
// followed.
AskAPI::AskAPI(APIClient &client)
    : m_client(client)
    , m_root(ServiceHosts::join(client.baseURL(), QStringLiteral("/ask")))
{
}

QString AskAPI::segment(const QString &identifier)
{
    // In a URL, "." and ".." are dot segments that get resolved away, so "runs/../events" would
    // name a different path, and an empty identifier would leave "runs//events".
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String(".."))
        throw AskClientError(QStringLiteral("invalid_url"));
    return pathSegment(identifier);
}

APIRequest AskAPI::clientRequest(Request request, const QUrl &root)
{
    APIRequest call;
    call.method = std::move(request.method);
    call.path = std::move(request.path);
    call.queryItems = std::move(request.query);
    // Presence decides, not content: "{}" from emptyObject counts as a JSON body, while a GET
    // built without one does not.
    call.hasJSONBody = request.body.has_value();
    call.body = std::move(request.body);
    call.retryOn401 = true;
    call.baseURL = root;
    call.includeWorkspace = false;
    call.cancellation = std::move(request.cancellation);
    call.timeoutMs = timeoutMs;
    call.logged = false;
    call.accept.clear();
    call.idempotencyKey = std::move(request.idempotencyKey);
    return call;
}

void AskAPI::throwAskError(const APIError &error)
{
    // A failed reply keeps the service's own error, read from its body; every other APIError
    // becomes the single code "invalid_response". The request template catches APIError alone, so
    // other exceptions do not come through here.
    if (error.isServerError())
        throw AskClientError::fromFailedReply(error.body());
    throw AskClientError(QStringLiteral("invalid_response"));
}

QUrl AskAPI::eventsURL(const QString &runID) const
{
    // For the run "r1" the address ends in "runs/r1/events". An APIError from building the URL is
    // turned into the same "invalid_url" that segment throws for an unusable identifier, so
    // callers need to handle one code.
    try {
        return requestURL(m_root, QStringLiteral("runs/") + segment(runID) + QStringLiteral("/events"), {});
    } catch (const APIError &) {
        throw AskClientError(QStringLiteral("invalid_url"));
    }
}

QCoro::Task<AskBootstrap> AskAPI::bootstrap()
{
    return request<AskBootstrap>(call("GET", QStringLiteral("bootstrap")));
}

QCoro::Task<AskScopeTranscripts> AskAPI::scopeTranscripts(QString text, std::optional<CancellationToken> cancellation)
{
    Request search = call("GET", QStringLiteral("scope-transcripts"), {{QStringLiteral("q"), text}});
    // The only call here that takes a cancellation token; it travels inside the request to
    // clientRequest.
    search.cancellation = std::move(cancellation);
    return request<AskScopeTranscripts>(std::move(search));
}

QCoro::Task<AskHistory> AskAPI::history(qint64 offset)
{
    return request<AskHistory>(
        call("GET", QStringLiteral("conversations"), {{QStringLiteral("offset"), QString::number(offset)}}));
}

// Being a coroutine, this stores an exception from segment in its task, to be rethrown when the
// task is awaited. A plain function would throw it straight at the caller.
QCoro::Task<AskConversation> AskAPI::conversation(QString conversationID)
{
    auto sending = request<AskConversation>(call("GET", QStringLiteral("conversations/") + segment(conversationID)));
    co_return co_await std::move(sending);
}

QCoro::Task<AskMessagePage> AskAPI::olderMessages(QString conversationID, QString beforeMessageID)
{
    auto sending = request<AskMessagePage>(
        call("GET", QStringLiteral("conversations/") + segment(conversationID) + QStringLiteral("/messages"),
             {{QStringLiteral("before"), beforeMessageID}}));
    co_return co_await std::move(sending);
}

QCoro::Task<AskConversation> AskAPI::createConversation(AskScope scope, QString timezone, QString locale)
{
    JsonObjectWriter body(KeyEncoding::Exact);
    body.set("scope", scope.toJson());
    body.set("timezone", timezone);
    body.set("locale", locale);
    // The body is already turned into bytes here, so the local writer need not outlive this
    // function although the sending goes on.
    return request<AskConversation>(call("POST", QStringLiteral("conversations"), {}, body.toBytes()));
}

QCoro::Task<AskRun> AskAPI::postMessage(QString conversationID, QString query, QString idempotencyKey)
{
    JsonObjectWriter body(KeyEncoding::Exact);
    body.set("query", query);
    Request posting = call("POST", QStringLiteral("conversations/") + segment(conversationID) + QStringLiteral("/messages"),
                           {}, body.toBytes());
    // The key comes from the caller and is not made here, so that a repeated post can carry the
    // same one.
    posting.idempotencyKey = std::move(idempotencyKey);
    auto sending = request<AskRun>(std::move(posting));
    co_return co_await std::move(sending);
}

QCoro::Task<AskRun> AskAPI::cancelRun(QString runID)
{
    auto sending = request<AskRun>(
        call("POST", QStringLiteral("runs/") + segment(runID) + QStringLiteral("/cancel"), {}, emptyObject()));
    co_return co_await std::move(sending);
}

QCoro::Task<AskRun> AskAPI::retryRun(QString runID)
{
    auto sending = request<AskRun>(
        call("POST", QStringLiteral("runs/") + segment(runID) + QStringLiteral("/retry"), {}, emptyObject()));
    co_return co_await std::move(sending);
}

QCoro::Task<void> AskAPI::deleteConversation(QString conversationID)
{
    // A reply without "deleted" fails in Result's decoding even though the value is then dropped.
    // Awaiting the task is what passes failures on to the caller.
    auto deleting = request<Result>(call("DELETE", QStringLiteral("conversations/") + segment(conversationID)));
    co_await std::move(deleting);
}

// The transcript is part of the path and must pass segment, while the workspace goes as a query
// value; clientRequest turns the workspace header off.
QCoro::Task<AskSourceResponse> AskAPI::sourcePage(QString transcriptUuid, QString workspaceUuid, qint64 offset)
{
    auto sending = request<AskSourceResponse>(
        call("GET", QStringLiteral("sources/") + segment(transcriptUuid),
             {{QStringLiteral("workspace_uuid"), workspaceUuid}, {QStringLiteral("offset"), QString::number(offset)}}));
    co_return co_await std::move(sending);
}

} // namespace quendel::ask
