#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "api/fakeworkspacecontext.h"
#include "logcapture.h"
#include "taskfailure.h"
#include "standin/standinserver.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quendel::test {

/// An API client against a fresh stand-in service, with a team workspace selected.
class EndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        context.organization = QStringLiteral("team-1");
        client->setWorkspaceContext(&context);
    }

    /// Whether the last request carried an "X-Workspace-UUID" header, and its value.
    std::optional<QByteArray> lastWorkspaceHeader() const
    {
        for (const auto &[name, value] : server.lastRequest().headers) {
            if (name.compare("X-Workspace-UUID", Qt::CaseInsensitive) == 0)
                return value;
        }
        return std::nullopt;
    }

    standin::StandinServer server;
    FakeTokenProvider tokens;
    FakeWorkspaceContext context;
    std::unique_ptr<APIClient> client;
    LogCapture log;
};

} // namespace quendel::test
