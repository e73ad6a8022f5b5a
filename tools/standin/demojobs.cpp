/*
 * Keeps pretend service jobs in a hash by id: start() stores a job with its outcome, and
 * pollReply() counts it down to that outcome, both under one mutex.
 */
#include "standin/demojobs.h"

namespace quendel::standin {

DemoJobs::DemoJobs(int runningPolls, QString idPrefix)
    : m_runningPolls(runningPolls)
    , m_idPrefix(std::move(idPrefix))
{
}

Reply DemoJobs::start(nlohmann::json outcome, OnFinish onFinish)
{
    QMutexLocker lock(&m_mutex);
    const QString id = m_idPrefix + QString::number(m_nextID++);
    m_jobs.insert(id, Job{m_runningPolls, std::move(outcome), std::move(onFinish)});
    return Reply::json(200, {{"code", 201}, {"job_id", id.toStdString()}, {"status", "queued"}});
}

Reply DemoJobs::pollReply(const QString &jobID)
{
    OnFinish finishing;
    nlohmann::json outcome;
    {
        QMutexLocker lock(&m_mutex);
        const auto job = m_jobs.find(jobID);
        if (job == m_jobs.end())
            return Reply::json(404, {{"message", "Job not found."}});
        // With the default of 2, the first two polls answer 202 and the third serves the outcome.
        if (job->runningPolls > 0) {
            --job->runningPolls;
            return Reply::json(200, {{"code", 202}, {"status", "processing"}, {"job_id", jobID.toStdString()}});
        }
        // Swapping in an empty hook under the lock lets one poll alone run it, even when two reach
        // the outcome together.
        finishing = std::exchange(job->onFinish, {});
        outcome = job->outcome;
    }
    // Outside the lock: the hook changes the library, which has a lock of its own.
    if (finishing)
        finishing();
    // A failure's 500 is sent as HTTP 500, while a 201 goes out as 200.
    const int code = outcome.value("code", 200);
    return Reply::json(code >= 200 && code < 300 ? 200 : code, outcome);
}

} // namespace quendel::standin
