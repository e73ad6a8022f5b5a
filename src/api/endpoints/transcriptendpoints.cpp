/*
 * Turns each transcript operation into one request to the service: a path built from escaped ids,
 * query items or a body where needed, and the team workspace header. The functions hold no state.
 * Most build the request in full and hand back the client's task as it is, so the client's errors
 * and cancellation reach the caller unchanged. Rating and search await the reply themselves,
 * because what they return differs from what the client decodes. Translations and speaker renames
 * can also be followed through a job id, read from the same job path but decoded into different
 * types.
 */
#include "api/endpoints/transcriptendpoints.h"

#include "api/apiclient.h"
#include "api/apiurl.h"
#include "api/endpoints/endpointrequest.h"
#include "api/models/emptyresponse.h"
#include "api/models/transcriptsearchresponse.h"
#include "api/models/utterancespeakerupdaterequest.h"
#include "core/applog.h"

#include <QTextBoundaryFinder>

namespace quendel {

namespace {

// Only the id passes through `pathSegment`; `rest` is appended as it stands, so it must bring its
// own leading slash and be fit for a path already. With "/summary" the result is "transcript/",
// the escaped id, then "/summary".
QString transcriptPath(const QString &transcriptID, const QString &rest = QString())
{
    return QStringLiteral("transcript/") + pathSegment(transcriptID) + rest;
}

QString jobPath(const QString &jobID)
{
    return QStringLiteral("job/") + pathSegment(jobID);
}

// Counts what a reader sees as characters rather than UTF-16 units: an "e" followed by a combining
// accent has size 2 but counts as 1. The finder starts at position 0 and gives -1 past the end, so
// "abc" yields 1, 2, 3, -1 and a count of 3, and empty text counts 0.
qint64 characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

QCoro::Task<TranscriptListResponse> fetchTranscriptList(APIClient &client, const std::optional<QString> &collectionUUID,
                                                        const std::optional<QString> &cursorID,
                                                        std::optional<TranscriptListDirection> direction,
                                                        const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", QStringLiteral("transcript/list/"), WorkspaceScope::TeamHeader, cancellation);
    if (collectionUUID && !collectionUUID->isEmpty())
        request.queryItems.append({QStringLiteral("collection_uuid"), *collectionUUID});
    if (cursorID && !cursorID->isEmpty())
        request.queryItems.append({QStringLiteral("cursor_id"), *cursorID});
    // The direction doesn't depend on the cursor: it is sent for a first page too. Without one the
    // item is missing altogether, which leaves the order to the service.
    if (direction) {
        request.queryItems.append({QStringLiteral("cursor_direction"),
                                   *direction == TranscriptListDirection::Ascending ? QStringLiteral("ASC")
                                                                                   : QStringLiteral("DESC")});
    }
    return client.request<TranscriptListResponse>(std::move(request));
}

QCoro::Task<TranscriptDetailResponse> fetchTranscriptDetail(APIClient &client, const QString &transcriptID,
                                                            const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", transcriptPath(transcriptID), WorkspaceScope::TeamHeader, cancellation);
    // Replies that can carry a whole transcript get their own size limit, here and in both
    // translation calls. It must be set before the request is moved into the client.
    request.maxReplyBytes = APIRequest::transcriptMaxReplyBytes;
    return client.request<TranscriptDetailResponse>(std::move(request));
}

QCoro::Task<SummaryResponse> fetchTranscriptSummary(APIClient &client, const QString &transcriptID,
                                                    const std::optional<CancellationToken> &cancellation)
{
    return client.request<SummaryResponse>(
        endpointRequest("GET", transcriptPath(transcriptID, QStringLiteral("/summary")), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<TranslationResponse> fetchTranscriptTranslation(APIClient &client, const QString &transcriptID,
                                                            const QString &language,
                                                            std::optional<TranscriptTranslationType> type,
                                                            const std::optional<CancellationToken> &cancellation)
{
    APIRequest request =
        endpointRequest("GET", transcriptPath(transcriptID, QStringLiteral("/translate")), WorkspaceScope::TeamHeader, cancellation);
    request.queryItems.append({QStringLiteral("language"), language});
    if (type)
        request.queryItems.append({QStringLiteral("type"), transcriptTranslationTypeRawValue(*type)});
    request.maxReplyBytes = APIRequest::transcriptMaxReplyBytes;
    return client.request<TranslationResponse>(std::move(request));
}

// Takes the same path as `fetchSpeakerRenameJob`; only the type the reply is decoded into differs,
// so the caller must know which kind of job the id belongs to.
QCoro::Task<TranslationResponse> fetchTranslationJob(APIClient &client, const QString &jobID,
                                                     const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", jobPath(jobID), WorkspaceScope::TeamHeader, cancellation);
    request.maxReplyBytes = APIRequest::transcriptMaxReplyBytes;
    return client.request<TranslationResponse>(std::move(request));
}

QCoro::Task<TranscriptActionResponse> fetchTranscriptAIAction(APIClient &client, const QString &transcriptID,
                                                              TranscriptAIAction action,
                                                              const std::optional<CancellationToken> &cancellation)
{
    // The action's raw value becomes the last part of the path without escaping, so each raw value
    // has to be a valid path segment.
    return client.request<TranscriptActionResponse>(
        endpointRequest("GET", transcriptPath(transcriptID, QLatin1Char('/') + transcriptAIActionRawValue(action)),
                        WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<TranscriptActionResult> performTranscriptAction(APIClient &client, const QString &transcriptID,
                                                            TranscriptAction action,
                                                            const std::optional<QString> &headline,
                                                            const std::optional<CancellationToken> &cancellation)
{
    // Written before the request is made, so the line appears even when the action then fails. A
    // missing headline and an empty one both log as 0, while the body below receives the optional
    // itself.
    log(QLatin1String("Transcript action ") + transcriptActionRawValue(action) + QLatin1String(" request for ")
            + transcriptID + QLatin1String(". headlineLength=") + QString::number(characterCount(headline.value_or(QString()))),
        AppLogLevel::Info, QStringLiteral("transcripts"));
    return client.request<TranscriptActionResult>(endpointRequest("POST",
                                                                  transcriptPath(transcriptID, QStringLiteral("/action")),
                                                                  WorkspaceScope::TeamHeader,
                                                                  TranscriptActionRequest{action, headline}, cancellation));
}

QCoro::Task<SpeakerRenameResponse> renameUtteranceSpeaker(APIClient &client, const QString &transcriptID,
                                                          const SpeakerEdit &edit,
                                                          const std::optional<CancellationToken> &cancellation)
{
    // The path names no transcript here, so its id travels in the body. The values are matched by
    // position and must stay in the order of the request type's fields.
    const UtteranceSpeakerUpdateRequest body{transcriptID, edit.speaker, edit.newSpeaker, edit.utteranceIndex};
    return client.request<SpeakerRenameResponse>(
        endpointRequest("POST", QStringLiteral("utterances"), WorkspaceScope::TeamHeader, body, cancellation));
}

QCoro::Task<SpeakerRenameResponse> fetchSpeakerRenameJob(APIClient &client, const QString &jobID,
                                                         const std::optional<CancellationToken> &cancellation)
{
    return client.request<SpeakerRenameResponse>(endpointRequest("GET", jobPath(jobID), WorkspaceScope::TeamHeader, cancellation));
}

QCoro::Task<void> rateTranscriptContent(APIClient &client, const TranscriptRatingRequest &rating,
                                        const std::optional<CancellationToken> &cancellation)
{
    // Awaited because a `Task<EmptyResponse>` can't be returned as a `Task<void>`; a failure still
    // throws to whoever awaits this task. `rating` is a reference, read while the request is
    // built; don't use it after the await, when the caller's object may be gone.
    co_await client.request<EmptyResponse>(
        endpointRequest("POST", QStringLiteral("rate"), WorkspaceScope::TeamHeader, rating, cancellation));
}

QCoro::Task<QList<TranscriptSummary>> searchTranscripts(APIClient &client, QString text, qint64 page, qint64 perPage,
                                                        const std::optional<CancellationToken> &cancellation)
{
    APIRequest request = endpointRequest("GET", QStringLiteral("search"), WorkspaceScope::TeamHeader, cancellation);
    // The text and both numbers go out unchecked, even an empty text: page 2 with 20 per page
    // becomes page=2 and per_page=20.
    request.queryItems = {{QStringLiteral("q"), text},
                          {QStringLiteral("mode"), QStringLiteral("hybrid")},
                          {QStringLiteral("page"), QString::number(page)},
                          {QStringLiteral("per_page"), QString::number(perPage)}};
    const TranscriptSearchResponse response = co_await client.request<TranscriptSearchResponse>(std::move(request));
    // Since hits without a document drop out, 20 hits of which 3 have none give 17 entries. A list
    // shorter than `perPage` therefore doesn't prove that this was the last page.
    co_return response.documents();
}

} // namespace quendel
