#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "session/workspacestore.h"
#include "standin/demoroutes.h"
#include "standin/standinserver.h"
#include "standinsignin.h"
#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

inline const QString personalUuid = QStringLiteral("6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10");
inline const QString researchUuid = QStringLiteral("b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c");
inline const QString haldenUuid = QStringLiteral("d4c3b2a1-5e6f-4a7b-8c9d-0e1f2a3b4c5d");

/// The stand-in's demo administration with a signed-in API client and a workspace store that has
/// loaded the demo's workspaces: "Tarnelo Research" (owner) and "Halden R&D && Sons &" (member).
class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.listen());
        standin::installDemoRoutes(server);
        tokens.issuedToken = signInAtStandin(server);
        client = std::make_unique<APIClient>(tokens, server.serviceHosts());
        settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        store = std::make_unique<WorkspaceStore>(*client, *settings);
        client->setWorkspaceContext(store.get());
        store->setSelectionLocked([this] {
            ++lockQueries;
            return recording;
        });
        await(store->refresh(true));
        ASSERT_EQ(store->workspaces().size(), 3);
        server.clearRequests();
    }

    void TearDown() override
    {
        store.reset();
        client.reset();
    }

    /// Starts or ends the recording that locks the workspace selection, telling the views as the app does.
    void setRecording(bool on)
    {
        recording = on;
        Q_EMIT store->selectionLockedChanged();
    }

    /// "METHOD /path?query" of every request since the last clear, in order.
    QStringList requestLines() const
    {
        QStringList lines;
        for (const auto &request : server.requests())
            lines.append(QString::fromUtf8(request.method + ' ' + request.target));
        return lines;
    }

    standin::StandinServer server;
    FakeTokenProvider tokens;
    QTemporaryDir directory;
    std::unique_ptr<APIClient> client;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
    bool recording = false;
    /// How often anything asked whether the selection is locked.
    int lockQueries = 0;
};

} // namespace quendel::test
