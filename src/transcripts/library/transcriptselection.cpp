// Selecting a transcript: the previous one's state and work are dropped, then its audio is checked
// and its detail loaded; only the newest selection's load writes.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/apierror.h"
#include "api/endpoints/transcriptendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/libraryutilities.h"

namespace quendel {

namespace {

bool isNotFound(const std::exception_ptr &failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const APIError &error) {
        return error.isServerError() && error.statusCode() == 404;
    } catch (...) {
    }
    return false;
}

} // namespace

void TranscriptListViewModel::selectTranscript(const TranscriptSummary &summary, bool rebuildSummaryFromDetail)
{
    dropLocalAudio();
    update(m_selectedTranscriptId, summary.recordId, &Self::selectedTranscriptIdChanged);
    update(m_selectedTranscriptSummary, summary, &Self::selectedTranscriptSummaryChanged);
    update(m_selectedTranscriptDetail, std::nullopt, &Self::selectedTranscriptDetailChanged);
    resetAudioState();
    resetReaderContent();
    update(m_isDetailLoading, true, &Self::isDetailLoadingChanged);
    cancelSelectionTasks();
    renewLatestOperationID(LatestOperation::Action);
    renewLatestOperationID(LatestOperation::AudioDownload);
    if (const auto fileID = trimmedNonEmptyString(summary.fileId))
        checkAudioAvailability(summary.uuid, fileID, false);
    renewLatestOperationID(LatestOperation::Detail);
    loadTranscriptDetail(summary, rebuildSummaryFromDetail, restart(m_detailTask));
}

void TranscriptListViewModel::selectSearchResult(const AskCitation &citation)
{
    TranscriptSummary summary;
    summary.recordId = citation.transcriptUuid;
    summary.uuid = citation.transcriptUuid;
    summary.headline = citation.title;
    summary.createdAt = citation.createdAt;
    selectTranscript(summary, true);
}

QCoro::Task<void> TranscriptListViewModel::loadTranscriptDetail(TranscriptSummary summary,
                                                                bool rebuildSummaryFromDetail, CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    guard.watchingLatest(LatestOperation::Detail);
    std::optional<TranscriptDetailResponse> response;
    std::exception_ptr failure;
    try {
        auto fetching = fetchTranscriptDetail(m_apiClient, summary.uuid, token);
        response = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.holds())
        co_return; // a newer selection owns the state, `isDetailLoading` included

    if (response) {
        const std::optional<TranscriptDetail> &detail = response->transcript;
        update(m_selectedTranscriptDetail, detail, &Self::selectedTranscriptDetailChanged);
        if (rebuildSummaryFromDetail && detail) {
            update(m_selectedTranscriptSummary, summaryOfDetail(*detail), &Self::selectedTranscriptSummaryChanged);
            update(m_selectedTranscriptId, detail->recordId, &Self::selectedTranscriptIdChanged);
        }
        const auto newFileID = detail ? trimmedNonEmptyString(detail->fileId) : std::nullopt;
        const auto oldFileID = trimmedNonEmptyString(summary.fileId);
        if (newFileID != oldFileID || (!newFileID && detail))
            checkAudioAvailability(summary.uuid, newFileID, true);
        if (!detail)
            update(m_detailErrorMessage,
                   localizedText(QStringLiteral("transcript.details.unavailable"),
                                 QStringLiteral("Transcript details unavailable.")),
                   &Self::detailErrorMessageChanged);
    } else {
        update(m_selectedTranscriptDetail, std::nullopt, &Self::selectedTranscriptDetailChanged);
        if (!isCancellation(failure)) {
            const QString text = errorText(failure);
            if (isNotFound(failure))
                showDetailBanner(localizedText(
                    QStringLiteral("workspace.transcript.unavailable"),
                    QStringLiteral("Transcript unavailable. It may be in organization trash or your workspace access changed.")));
            else
                update(m_detailErrorMessage, text, &Self::detailErrorMessageChanged);
            log(QStringLiteral("Failed to fetch transcript ") + summary.uuid + QStringLiteral(": ") + text,
                AppLogLevel::Error, QStringLiteral("transcripts"));
        }
    }
    if (guard.holds())
        update(m_isDetailLoading, false, &Self::isDetailLoadingChanged);
}

} // namespace quendel
