#include "libraryfixture.h"

#include "api/endpoints/transcriptaudio.h"
#include "api/json/jsonparser.h"
#include "collections/collectionsortingcontroller.h"

#include "core/error.h"
#include "standinworkspaces.h"

#include <QDir>

namespace quendel::test {

using standin::Reply;

QCoro::Task<QString> LibraryTokenProvider::validAccessToken()
{
    if (abandonNext) {
        abandonNext = false;
        throw CancellationError();
    }
    auto token = FakeTokenProvider::validAccessToken();
    co_return co_await std::move(token);
}

void LibraryFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    store = std::make_unique<WorkspaceStore>(*client, *settings);
    client->setWorkspaceContext(store.get());
    serveTwoWorkspaces(server);
    await(store->refresh(false));
    QDir(transcriptAudioFolder()).removeRecursively();
    model = std::make_unique<TranscriptListViewModel>(*client, *store, std::chrono::seconds(10),
                                                      std::chrono::seconds(60), clock,
                                                      std::make_unique<CollectionSortingController>(*client));
    server.clearRequests();
}

void LibraryFixture::TearDown()
{
    model.reset();
    // Lets abandoned tasks see that the model is gone before the services go.
    processEventsFor(std::chrono::milliseconds(20));
}

json LibraryFixture::rowJson(const Row &row)
{
    json collections = json::array();
    for (const QString &uuid : row.collections)
        collections.push_back({{"uuid", uuid.toStdString()}, {"name", "Collection " + uuid.toStdString()}});
    const QString id = QString::number(row.id);
    return {{"id", row.id},
            {"uuid", (QStringLiteral("t-") + id).toStdString()},
            {"file_id", row.fileId.value_or(QStringLiteral("f-") + id).toStdString()},
            {"source", "desktop"},
            {"headline", row.headline.value_or(QStringLiteral("Title ") + id).toStdString()},
            {"created_at", 1'765'000'000 + row.id},
            {"starred", row.starred},
            {"collections", collections}};
}

std::shared_ptr<standin::DemoLibrary> LibraryFixture::serveLibrary(const QList<Row> &rows, int pageSize,
                                                                   const QList<std::pair<QString, QString>> &collections)
{
    json transcripts = json::array();
    for (const Row &row : rows)
        transcripts.push_back(rowJson(row));
    json collectionList = json::array();
    for (const auto &[uuid, name] : collections)
        collectionList.push_back({{"uuid", uuid.toStdString()}, {"name", name.toStdString()}});
    library = std::make_shared<standin::DemoLibrary>(transcripts, collectionList, pageSize, QByteArray("OggS-audio"));
    standin::installLibraryRoutes(server, library);
    return library;
}

QList<Row> LibraryFixture::plainRows(int from, int to)
{
    QList<Row> rows;
    for (int id = from; id >= to; --id)
        rows.append(Row{id});
    return rows;
}

TranscriptSummary LibraryFixture::summary(const Row &row)
{
    return decodeJson<TranscriptSummary>(QByteArray::fromStdString(rowJson(row).dump()));
}

TranscriptCollection LibraryFixture::listedCollection(const QString &uuid) const
{
    for (const TranscriptCollection &collection : model->collections())
        if (collection.uuid == uuid)
            return collection;
    ADD_FAILURE() << "collection not listed: " << uuid.toStdString();
    return {};
}

void LibraryFixture::selectTeamWorkspace()
{
    for (const QuendelWorkspace &workspace : store->workspaces())
        if (workspace.uuid == QStringLiteral("team-1"))
            store->select(workspace);
}

QStringList LibraryFixture::idsOf(const QList<TranscriptSummary> &rows) const
{
    QStringList ids;
    for (const TranscriptSummary &row : rows)
        ids.append(row.recordId);
    return ids;
}

QStringList LibraryFixture::listedIds() const
{
    return idsOf(model->transcripts());
}

int LibraryFixture::pollRequests() const
{
    int polls = 0;
    for (const auto &request : server.requests("GET", "/v1/transcript/list/"))
        polls += request.queryValue(QStringLiteral("cursor_direction")) == QStringLiteral("ASC") ? 1 : 0;
    return polls;
}

std::shared_ptr<standin::Gate> LibraryFixture::holdNext(const QByteArray &method, const QByteArray &pattern,
                                                        standin::StandinServer::Handler answer)
{
    if (!answer) {
        const auto served = library;
        if (pattern == "/v1/transcript/list/")
            answer = [served](const standin::RecordedRequest &request) { return served->listReply(request); };
        else if (pattern == "/v1/collections")
            answer = [served](const standin::RecordedRequest &) { return served->collectionsReply(); };
        else if (pattern == "/v1/search")
            answer = [served](const standin::RecordedRequest &request) { return served->searchReply(request); };
        else if (pattern.startsWith("/audio/"))
            answer = [served](const standin::RecordedRequest &request) { return served->audioReply(request); };
        else
            answer = [served](const standin::RecordedRequest &request) { return served->detailReply(request); };
    }
    auto gate = std::make_shared<standin::Gate>();
    server.once(method, pattern, [gate, answer](const standin::RecordedRequest &request) {
        Reply reply = answer(request);
        return reply.heldBy(gate);
    });
    return gate;
}

void LibraryFixture::selectAndSettle(const Row &row)
{
    model->selectTranscript(summary(row));
    ASSERT_TRUE(waitUntil([&] { return !model->isDetailLoading() && !model->isTranscriptAudioAvailabilityLoading(); }));
}

} // namespace quendel::test
