#pragma once

#include "api/apiclient.h"
#include "api/faketokenprovider.h"
#include "core/clock.h"
#include "logcapture.h"
#include "session/workspacestore.h"
#include "standin/demolibrary.h"
#include "standin/gate.h"
#include "standin/standinserver.h"
#include "testsupport.h"
#include "window/accountview.h"
#include "window/accountviewcontroller.h"

#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace quendel {
class TranscriptListViewModel;
}

namespace quendel::test {

/// A signed-in window's services against a stand-in service that serves two workspaces, the
/// account, two transcripts and one collection. Sends nothing until a test starts something.
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override;

    /// The method and path of the requests so far, in order, without the query.
    QStringList paths() const;
    int listRequests() const { return int(server.requests("GET", "/v1/transcript/list/").size()); }
    /// Serves a real Ogg/Opus tone of `seconds` as every transcript's audio, in place of the
    /// placeholder bytes.
    void serveRealAudio(int seconds);
    /// Holds the next transcript detail reply until the returned gate is released.
    std::shared_ptr<standin::Gate> holdNextDetail();

    standin::StandinServer server;
    FakeTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
    ManualClock clock;
    LogCapture log;
    std::shared_ptr<standin::DemoLibrary> library;
};

/// The window's controller over the stand-in, made and not started.
class AccountViewControllerFixture : public WindowFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<AccountViewController> controller;
};

/// The signed-in window's content over the stand-in, made but not shown (1200×800).
class AccountViewFixture : public WindowFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Shows the view and waits for the start-up load.
    TranscriptListViewModel &showLoaded();

    std::unique_ptr<AccountView> view;
};

} // namespace quendel::test
