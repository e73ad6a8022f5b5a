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
#include "transcripts/library/transcriptlistviewmodel.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quendel::test {

using nlohmann::json;

/// Options of one transcript row of a test library.
struct Row {
    Row(int id, bool starred = false, QStringList collections = {}, std::optional<QString> headline = std::nullopt,
        std::optional<QString> fileId = std::nullopt)
        : id(id), starred(starred), collections(std::move(collections)), headline(std::move(headline)),
          fileId(std::move(fileId))
    {
    }

    int id;
    bool starred;
    /// Uuids of the row's collections.
    QStringList collections;
    /// "Title <id>" when not given.
    std::optional<QString> headline;
    /// "f-<id>" when not given.
    std::optional<QString> fileId;
};

/// Hands out tokens like the fake; `abandonNext` makes the next request fail as abandoned work,
/// as when the sign-in session changes under it.
class LibraryTokenProvider : public FakeTokenProvider {
public:
    QCoro::Task<QString> validAccessToken() override;
    bool abandonNext = false;
};

/// A transcript list model against a stand-in service that serves a small library (pages, search,
/// details, audio), the workspace list (a personal and a team workspace) and the sorting
/// proposals. Polls and banners wait on a manual clock.
class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Serves `rows` (newest first) in pages of `pageSize` with `collections` ({uuid, name}).
    std::shared_ptr<standin::DemoLibrary> serveLibrary(const QList<Row> &rows, int pageSize = 20,
                                                       const QList<std::pair<QString, QString>> &collections = {});
    /// The transcript object of `row` as the service sends it.
    static json rowJson(const Row &row);
    /// Rows `from` down to `to` (newest first), none starred, in no collection.
    static QList<Row> plainRows(int from, int to);
    /// The summary the list holds for `row`.
    static TranscriptSummary summary(const Row &row);

    /// The collection with `uuid` as the model lists it.
    TranscriptCollection listedCollection(const QString &uuid) const;
    /// Makes the team workspace the selection (the context version changes).
    void selectTeamWorkspace();
    /// Record ids of the listed transcripts, in order.
    QStringList listedIds() const;
    QStringList idsOf(const QList<TranscriptSummary> &rows) const;
    int requestCount(const QByteArray &method, const QByteArray &pattern) const
    {
        return int(server.requests(method, pattern).size());
    }
    /// List requests that ask for rows newer than a cursor (polls).
    int pollRequests() const;
    /// Holds the next answer to `method` `pattern` at the returned gate; `answer` makes it (the
    /// library's answer to that route when none is given).
    std::shared_ptr<standin::Gate> holdNext(const QByteArray &method, const QByteArray &pattern,
                                            standin::StandinServer::Handler answer = {});
    /// Selects `row` and waits until its detail and audio check have settled.
    void selectAndSettle(const Row &row);

    standin::StandinServer server;
    LibraryTokenProvider tokens;
    std::unique_ptr<APIClient> client;
    QTemporaryDir directory;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<WorkspaceStore> store;
    ManualClock clock;
    LogCapture log;
    std::shared_ptr<standin::DemoLibrary> library;
    std::unique_ptr<TranscriptListViewModel> model;
};

} // namespace quendel::test
