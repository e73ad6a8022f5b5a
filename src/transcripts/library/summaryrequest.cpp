// The summary of the selected transcript: asked for once, and when the service queues a job, that
// job is polled until it answers, fails or runs out of time.

#include "transcripts/library/transcriptlistviewmodel.h"

#include "api/endpoints/transcriptendpoints.h"
#include "core/applog.h"
#include "core/error.h"
#include "core/localizedtext.h"
#include "transcripts/library/jobrequest.h"
#include "transcripts/library/libraryutilities.h"

namespace quendel {

namespace {

const QString summaryCategory = QStringLiteral("summary");

QString codeText(const std::optional<qint64> &code)
{
    return QString::number(code.value_or(-1));
}

QString loadFailedText()
{
    return localizedText(QStringLiteral("transcript.summary.load_failed"), QStringLiteral("Unable to load summary."));
}

} // namespace

bool TranscriptListViewModel::selectionGrants(TranscriptPermission permission) const
{
    if (m_selectedTranscriptDetail)
        return grantsPermission(m_selectedTranscriptDetail->access, permission);
    if (m_selectedTranscriptSummary)
        return grantsPermission(m_selectedTranscriptSummary->access, permission);
    return true;
}

void TranscriptListViewModel::settle(LatestOperation operation, quint64 requestID, const CancellationToken &token,
                                     bool &flag, void (Self::*changed)())
{
    if (!token.isCancelled() && latestOperationID(operation) == requestID)
        update(flag, false, changed);
}

TranscriptListViewModel::StartedRequest TranscriptListViewModel::startOutputRequest(TaskSlot &task, TaskSlot &jobTask,
                                                                                  LatestOperation operation,
                                                                                  bool &loading,
                                                                                  void (Self::*loadingChanged)())
{
    cancel(jobTask);
    const CancellationToken token = restart(task);
    const quint64 id = renewLatestOperationID(operation);
    update(loading, true, loadingChanged);
    return {token, id};
}

void TranscriptListViewModel::finishJob(JobPollEnd end, const LibraryOperationGuard &guard, LatestOperation operation,
                                        quint64 requestID, const CancellationToken &token, const QString &failureText,
                                        bool &loading, void (Self::*loadingChanged)())
{
    if (end == JobPollEnd::Dropped || !guard.isModelAlive())
        return;
    if (end == JobPollEnd::Failure)
        showDetailBanner(failureText);
    settle(operation, requestID, token, loading, loadingChanged);
}

void TranscriptListViewModel::requestSummary(const QString &transcriptID)
{
    if (!selectionGrants(&TranscriptEffectivePermissions::summarize)) {
        showDetailBanner(localizedText(QStringLiteral("workspace.permission.summarize_denied"),
                                       QStringLiteral("Your workspace role cannot summarize this transcript.")));
        return;
    }
    const StartedRequest request = startOutputRequest(m_summaryTask, m_summaryJobTask, LatestOperation::Summary,
                                                      m_isSummaryLoading, &Self::isSummaryLoadingChanged);
    update(m_summaryText, std::nullopt, &Self::summaryTextChanged);
    runSummaryRequest(transcriptID, request.id, request.token);
}

QCoro::Task<void> TranscriptListViewModel::runSummaryRequest(QString transcriptID, quint64 requestID,
                                                             CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    guard.watchingLatest(LatestOperation::Summary);
    log(QStringLiteral("Summary request started for ") + transcriptID + QStringLiteral("."), AppLogLevel::Info,
        summaryCategory);
    std::optional<SummaryResponse> response;
    std::exception_ptr failure;
    try {
        auto fetching = fetchTranscriptSummary(m_apiClient, transcriptID, token);
        response = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.holds() || (failure && isCancellation(failure)))
        co_return;
    if (!isTranscriptSelected(transcriptID)) {
        settle(LatestOperation::Summary, requestID, token, m_isSummaryLoading, &Self::isSummaryLoadingChanged);
        co_return;
    }

    if (failure) {
        const QString text = errorText(failure);
        log(QStringLiteral("Summary request failed: ") + text, AppLogLevel::Error, summaryCategory);
        showDetailBanner(loadFailedText());
        log(QStringLiteral("Failed to fetch transcript summary ") + transcriptID + QStringLiteral(": ") + text,
            AppLogLevel::Error, QStringLiteral("transcripts"));
    } else {
        const QString jobID = response->jobId.value_or(QString());
        log(QStringLiteral("Summary response code=") + codeText(response->code) + QStringLiteral(" jobId=")
                + response->jobId.value_or(QStringLiteral("<none>")) + QStringLiteral(" textLength=")
                + QString::number(response->text.value_or(QString()).size())
                + QStringLiteral(" transcriptSummaryLength=")
                + QString::number(response->transcript ? response->transcript->summary.value_or(QString()).size() : 0)
                + QStringLiteral("."),
            AppLogLevel::Info, summaryCategory);
        if (response->code == 201 && !jobID.isEmpty()) {
            log(QStringLiteral("Summary job queued: ") + jobID + QStringLiteral(". Starting polling."),
                AppLogLevel::Info, summaryCategory);
            pollSummaryJob(jobID, requestID);
            co_return;
        }
        if (!response->transcript) {
            const QString text = response->text.value_or(QString()).trimmed();
            if (response->code == 200 && !text.isEmpty()) {
                update(m_summaryText, text, &Self::summaryTextChanged);
            } else {
                log(QStringLiteral("Summary response invalid. code=") + codeText(response->code) + QStringLiteral("."),
                    AppLogLevel::Warning, summaryCategory);
                showDetailBanner(loadFailedText());
            }
        } else {
            update(m_selectedTranscriptDetail, response->transcript, &Self::selectedTranscriptDetailChanged);
            const QString text = response->transcript->summary.value_or(QString()).trimmed();
            if (!text.isEmpty()) {
                update(m_summaryText, text, &Self::summaryTextChanged);
            } else {
                log(QStringLiteral("Summary transcript empty."), AppLogLevel::Warning, summaryCategory);
                showDetailBanner(localizedText(QStringLiteral("transcript.summary.unavailable"),
                                               QStringLiteral("Summary not available.")));
            }
        }
    }
    settle(LatestOperation::Summary, requestID, token, m_isSummaryLoading, &Self::isSummaryLoadingChanged);
}

void TranscriptListViewModel::pollSummaryJob(const QString &jobID, quint64 requestID)
{
    runSummaryJob(jobID, requestID, restart(m_summaryJobTask));
}

QCoro::Task<void> TranscriptListViewModel::runSummaryJob(QString jobID, quint64 requestID, CancellationToken token)
{
    LibraryOperationGuard guard(*this, token);
    guard.watchingLatest(LatestOperation::Summary);
    if (latestOperationID(LatestOperation::Summary) != requestID)
        co_return;
    log(QStringLiteral("Summary polling started for job ") + jobID + QStringLiteral("."), AppLogLevel::Info,
        summaryCategory);

    ServiceJob<SummaryResponse> job;
    APIClient *client = &m_apiClient;
    job.poll = [client, jobID](CancellationToken pollToken) {
        return fetchServiceJob<SummaryResponse>(*client, jobID, pollToken);
    };
    job.read = [this](const SummaryResponse &answer, double elapsed) {
        const QString text = answer.text.value_or(QString()).trimmed();
        log(QStringLiteral("Summary poll response code=") + codeText(answer.code) + QStringLiteral(" textLength=")
                + QString::number(answer.text.value_or(QString()).size()) + QStringLiteral(" elapsed=")
                + QString::number(qint64(elapsed)) + QStringLiteral("s."),
            AppLogLevel::Info, summaryCategory);
        if (answer.code == 202)
            return JobPollStep::StillRunning;
        if (answer.code == 200 && !text.isEmpty()) {
            update(m_summaryText, text, &Self::summaryTextChanged);
            return JobPollStep::Result;
        }
        if (answer.code == 200)
            log(QStringLiteral("Summary poll returned empty text."), AppLogLevel::Warning, summaryCategory);
        else
            log(QStringLiteral("Summary poll returned error code=") + codeText(answer.code) + QStringLiteral("."),
                AppLogLevel::Warning, summaryCategory);
        return JobPollStep::Failure;
    };
    job.timedOut = [jobID] {
        log(QStringLiteral("Summary polling timed out for job ") + jobID + QStringLiteral("."), AppLogLevel::Warning,
            summaryCategory);
    };
    job.pollFailed = [](const QString &text) {
        log(QStringLiteral("Summary poll failed: ") + text, AppLogLevel::Error, summaryCategory);
    };

    auto polling = pollServiceJob(m_clock, guard, token, jobTimeLimitSeconds, std::move(job));
    const JobPollEnd end = co_await std::move(polling);
    finishJob(end, guard, LatestOperation::Summary, requestID, token, loadFailedText(), m_isSummaryLoading,
              &Self::isSummaryLoadingChanged);
}

} // namespace quendel
