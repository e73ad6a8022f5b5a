/*
 * Builds the requests for listing, creating and editing collections and for changing which
 * collections a transcript is in, and hands each to APIClient::request, whose task the caller
 * awaits for the decoded reply. The functions keep no state and are not coroutines themselves, so
 * a request is complete before the client sees it. The listing keeps the request's default base
 * address, while the three writes replace it with the client's app API base.
 */
#include "api/endpoints/collectionendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/collectionrequest.h"
#include "api/models/transcriptcollectionrequest.h"

namespace quendel {

QCoro::Task<CollectionsResponse> fetchCollections(APIClient &client,
                                                  const std::optional<CancellationToken> &cancellation)
{
    // With four arguments the non-template endpointRequest is chosen, since C++ prefers it on an
    // equal match, so the token is not taken for a JSON body.
    return client.request<CollectionsResponse>(
        endpointRequest("GET", QStringLiteral("collections"), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<CollectionMutationResponse> createCollection(APIClient &client, const std::optional<QString> &name,
                                                         const std::optional<QString> &icon,
                                                         const std::optional<QString> &color,
                                                         const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("POST", QStringLiteral("collections"), WorkspaceScope::TeamHeader,
                                         CollectionRequest{name, icon, color}, cancellation);
    // Has to precede the move below, which gives the request away.
    request.baseURL = client.appAPIBaseURL();
    return client.request<CollectionMutationResponse>(std::move(request));
}

QCoro::Task<CollectionMutationResponse> editCollection(APIClient &client, const QString &uuid, const QString &name,
                                                       const QString &icon, const QString &color,
                                                       const std::optional<CancellationToken> &cancellation)
{
    // Unlike createCollection, this takes plain strings, so an empty one is still handed over as a
    // value and not as an absent one.
    APIRequest request = endpointRequest("PATCH", QStringLiteral("collections/") + pathSegment(uuid),
                                         WorkspaceScope::TeamHeader, CollectionRequest{name, icon, color}, cancellation);
    request.baseURL = client.appAPIBaseURL();
    return client.request<CollectionMutationResponse>(std::move(request));
}

QCoro::Task<TranscriptCollectionAssignmentResponse> updateTranscriptCollection(APIClient &client,
                                                                               const QString &transcriptID,
                                                                               const std::optional<QString> &collectionUUID,
                                                                               const QString &operation,
                                                                               const std::optional<CancellationToken> &cancellation)
{
    // For a transcript id of abc the path is transcript/abc/collections. The collection and the
    // operation go into the body as given, so pairing them is up to the caller.
    APIRequest request = endpointRequest(
        "POST", QStringLiteral("transcript/") + pathSegment(transcriptID) + QLatin1String("/collections"),
        WorkspaceScope::TeamHeader, TranscriptCollectionRequest{collectionUUID, operation}, cancellation);
    request.baseURL = client.appAPIBaseURL();
    return client.request<TranscriptCollectionAssignmentResponse>(std::move(request));
}

} // namespace quendel
