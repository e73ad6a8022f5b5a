#pragma once

#include "ask/engine/askquendelmodel.h"
#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "core/clock.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <QList>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

namespace quendel::test {

using nlohmann::json;

/// An Ask model and its client against a stand-in service that each test scripts; waits run on a
/// manual clock. Routes are given relative to "/v1/ask/".
class AskTest : public ::testing::Test {
protected:
    AskTest();
    ~AskTest() override;

    static QByteArray askPath(const QByteArray &path) { return "/v1/ask/" + path; }
    void serve(const QByteArray &method, const QByteArray &path, const json &body, int status = 200);
    void serveOnce(const QByteArray &method, const QByteArray &path, const json &body, int status = 200);
    /// The requests that arrived for `path` (a route pattern relative to "/v1/ask/").
    QList<standin::RecordedRequest> requests(const QByteArray &method, const QByteArray &path) const;
    int requestCount(const QByteArray &method, const QByteArray &path) const { return int(requests(method, path).size()); }
    /// Spins until `count` requests have arrived for `path`.
    bool waitForRequests(const QByteArray &method, const QByteArray &path, int count) const;

    /// Each connection to the events of any run gets a new stream, kept in `streams`.
    void serveEventStreams();
    /// The newest stream once `count` connections were made.
    std::shared_ptr<standin::ReplyStream> waitForStream(int count);

    /// Opens `id`, served with `conversation`, and waits for the model to show it.
    void open(const QByteArray &id, const json &conversation);

    /// Advances the manual clock once the model waits on it.
    void advanceWhenWaiting(std::chrono::milliseconds duration);

public:
    static json message(const std::string &id, const std::string &role, const std::string &text,
                        const std::string &status);
    static json conversation(const std::string &id, json messages, json run = nullptr);
    static json run(const std::string &id, const std::string &state);
    static json citation(int number);

protected:

    // Before the server, so that its handlers never outlive it.
    QList<std::shared_ptr<standin::ReplyStream>> streams;
    standin::StandinServer server;
    FakeTokenProvider tokens;
    ManualClock clock;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<ask::AskQuendelModel> model;
};

} // namespace quendel::test
