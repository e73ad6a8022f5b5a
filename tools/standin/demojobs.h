#pragma once

#include "standin/reply.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <functional>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// Service jobs as the demo runs them: starting one answers {"code":201,"job_id":…}; each poll of
/// "job/<id>" then answers {"code":202} a given number of times, and after that the job's outcome
/// for ever (a result, or a failure sent with its code as the HTTP status). Thread-safe.
class DemoJobs {
public:
    /// Runs once, when the outcome is first served (the service applies a speaker change only then).
    using OnFinish = std::function<void()>;

    /// Job ids are `idPrefix` and a number.
    explicit DemoJobs(int runningPolls = 2, QString idPrefix = QStringLiteral("demo-job-"));

    /// Starts a job ending in `outcome` (its "code" says result or failure); answers the first reply.
    Reply start(nlohmann::json outcome, OnFinish onFinish = {});
    /// GET "job/<id>": 404 for a job never started.
    Reply pollReply(const QString &jobID);

private:
    struct Job {
        int runningPolls;
        nlohmann::json outcome;
        OnFinish onFinish;
    };

    QMutex m_mutex;
    QHash<QString, Job> m_jobs;
    int m_runningPolls;
    QString m_idPrefix;
    int m_nextID = 1;
};

} // namespace quendel::standin
