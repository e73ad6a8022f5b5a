#pragma once

#include "standin/standinserver.h"

#include <QList>
#include <algorithm>
#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

namespace quendel::test {

/// One answer of a scripted service job: HTTP status and body.
using JobAnswer = std::pair<int, nlohmann::json>;

/// Answers GET /v1/job/<jobID> with `answers` in turn; the last one repeats for ever.
inline void scriptJob(standin::StandinServer &server, const QByteArray &jobID, QList<JobAnswer> answers)
{
    auto served = std::make_shared<std::atomic<int>>(0);
    server.on("GET", "/v1/job/" + jobID, [served, answers](const standin::RecordedRequest &) {
        const auto index = std::min<qsizetype>(served->fetch_add(1), answers.size() - 1);
        return standin::Reply::json(answers[index].first, answers[index].second);
    });
}

/// `count` "still running" answers.
inline QList<JobAnswer> stillRunning(int count)
{
    return QList<JobAnswer>(count, JobAnswer{200, {{"code", 202}}});
}

} // namespace quendel::test
