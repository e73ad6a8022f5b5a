#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "core/clock.h"
#include "session/workspacestore.h"
#include "standin/standinserver.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quendel::test {

/// The stand-in service with a personal ("p-1") and a team workspace ("team-1"), a signed-in API
/// client over them with the personal one selected, and a manual clock.
class CollectionsFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Switches to the team workspace (or back to the personal one).
    void selectTeam(bool team = true);
    /// Counts "quendel.collectionsDidChange" and the sender of each.
    struct NoticeLog {
        QList<QObject *> senders;
    };
    std::shared_ptr<NoticeLog> listenForCollectionChanges(QObject *context);
    int requestCount(const QByteArray &method, const QByteArray &pattern) const;

    standin::StandinServer server;
    FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
    ManualClock clock;
};

} // namespace quendel::test
