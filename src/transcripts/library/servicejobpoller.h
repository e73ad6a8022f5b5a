#pragma once

#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "core/error.h"
#include "transcripts/library/jobpolldelay.h"
#include "transcripts/library/libraryoperationguard.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <functional>

namespace quendel {

/// What one answer of a job poll means.
enum class JobPollStep { Result, Failure, StillRunning };

/// How a job poll ended.
enum class JobPollEnd {
    /// The operation stored its result.
    Result,
    /// The job failed, timed out or a poll threw; the operation shows its failure text.
    Failure,
    /// Cancelled or superseded: nothing may be touched.
    Dropped,
};

/// What one kind of service job brings to the shared polling loop.
template <typename Response>
struct ServiceJob {
    /// Sends one poll.
    std::function<QCoro::Task<Response>(CancellationToken)> poll;
    /// Logs the answer and reads it; a result is stored by this function. `elapsed` is the seconds
    /// measured before the poll was sent.
    std::function<JobPollStep(const Response &, double elapsed)> read;
    /// Logs the time-out, if the operation logs one.
    std::function<void()> timedOut;
    /// Logs a poll that threw, with the error's text.
    std::function<void(const QString &)> pollFailed;
};

/// Polls a queued job at once, then after `jobPollDelay` of the time elapsed before each poll, while
/// it answers "still running". The time limit is tested only before a poll is sent, so an answer to
/// a poll sent in time is still read. `guard` watches the operation's latest request; a cancelled
/// token or a newer request ends the loop as `Dropped`.
template <typename Response>
QCoro::Task<JobPollEnd> pollServiceJob(Clock &clock, LibraryOperationGuard guard, CancellationToken token,
                                       double limitSeconds, ServiceJob<Response> job)
{
    const double start = clock.nowSeconds();
    for (;;) {
        if (!guard.isLive())
            co_return JobPollEnd::Dropped;
        const double elapsed = clock.nowSeconds() - start;
        if (elapsed >= limitSeconds) {
            if (job.timedOut)
                job.timedOut();
            co_return JobPollEnd::Failure;
        }
        std::optional<Response> answer;
        try {
            answer = co_await job.poll(token);
        } catch (const std::exception &error) {
            if (!guard.holds() || isCancellation(error))
                co_return JobPollEnd::Dropped;
            if (job.pollFailed)
                job.pollFailed(errorText(error));
            co_return JobPollEnd::Failure;
        }
        if (!guard.holds())
            co_return JobPollEnd::Dropped;
        switch (job.read(*answer, elapsed)) {
        case JobPollStep::Result:
            co_return JobPollEnd::Result;
        case JobPollStep::Failure:
            co_return JobPollEnd::Failure;
        case JobPollStep::StillRunning:
            break;
        }
        try {
            co_await clock.sleep(jobPollDelay(elapsed), token);
        } catch (const std::exception &) {
            co_return JobPollEnd::Dropped;
        }
    }
}

} // namespace quendel
