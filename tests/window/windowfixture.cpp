/*
 * Builds the services of a signed-in window against a local test server, and takes down what
 * stands on them in a fixed order. The base set-up starts the server, makes the client, settings
 * and store, then installs the replies. The derived fixtures add a controller or a view and
 * destroy it before the services it was given. Tests read the recorded requests, or hold back a
 * detail reply to look at the loading state.
 */
#include "windowfixture.h"

#include "standinworkspaces.h"
#include "transcripts/library/transcriptlistviewmodel.h"

namespace quendel::test {

using standin::Reply;

namespace {

nlohmann::json transcriptRow(int id)
{
    const std::string number = std::to_string(id);
    // The creation time grows with the id: row 2 gets 1765000002, one second after row 1. The
    // set-up lists row 2 first, so the newest leads.
    return {{"id", id},         {"uuid", "t-" + number},        {"file_id", "f-" + number},
            {"source", "desktop"}, {"headline", "Title " + number}, {"created_at", 1'765'000'000 + id},
            {"starred", false},  {"collections", nlohmann::json::array()}};
}

} // namespace

void WindowFixture::SetUp()
{
    ASSERT_TRUE(server.listen());
    client = std::make_unique<APIClient>(tokens, server.serviceHosts());
    settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    store = std::make_unique<WorkspaceStore>(*client, *settings);
    // The store is built from the client, so the client can learn of the store only afterwards. It
    // gets a plain pointer; the fixture keeps ownership.
    client->setWorkspaceContext(store.get());
    serveTwoWorkspaces(server);
    server.on("GET", "/v1/healthcheck", Reply::json(200, {{"result", "ok"}}));
    server.on("GET", "/v1/user", Reply::json(200, {{"email", "ada@example.invalid"}, {"uuid", "u-1"}}));
    server.on("GET", "/v1/subscription", Reply::json(200, {{"plan", "pro"}}));
    server.on("GET", "/v1/usage", Reply::json(200, {{"used", 3}, {"limit", 10}}));
    library = std::make_shared<standin::DemoLibrary>(nlohmann::json::array({transcriptRow(2), transcriptRow(1)}),
                                                     nlohmann::json::array({{{"uuid", "c-1"}, {"name", "Plans"}}}),
                                                     20, QByteArray("OggS-audio"));
    standin::installLibraryRoutes(server, library);
}

QStringList WindowFixture::paths() const
{
    QStringList result;
    for (const standin::RecordedRequest &request : server.requests())
        result << QString::fromUtf8(request.method + ' ' + request.rawPath);
    return result;
}

void WindowFixture::serveRealAudio(int seconds)
{
    const QByteArray audio = standin::makeDemoAudio(seconds);
    ASSERT_FALSE(audio.isEmpty()) << "ffmpeg made no audio";
    // A new library replaces the old one, so transcripts that a test added before this call are
    // gone. The routes are installed again to serve the new one.
    library = std::make_shared<standin::DemoLibrary>(nlohmann::json::array({transcriptRow(2), transcriptRow(1)}),
                                                     nlohmann::json::array({{{"uuid", "c-1"}, {"name", "Plans"}}}),
                                                     20, audio);
    standin::installLibraryRoutes(server, library);
}

std::shared_ptr<standin::Gate> WindowFixture::holdNextDetail()
{
    auto gate = std::make_shared<standin::Gate>();
    // The handler shares ownership of the gate, and it looks up the library when the request
    // arrives, so a library replaced in the meantime is the one that answers.
    server.once("GET", "/v1/transcript/{id}", [this, gate](const standin::RecordedRequest &request) {
        return library->detailReply(request).heldBy(gate);
    });
    return gate;
}

void AccountViewControllerFixture::SetUp()
{
    WindowFixture::SetUp();
    controller = std::make_unique<AccountViewController>(tokens, *client, *store, server.serviceHosts(), clock);
}

void AccountViewControllerFixture::TearDown()
{
    // Destroyed here and not with the members, so that the wait below can see its sleeps end.
    controller.reset();
    // A cancelled sleep on the test's clock ends only when its wake-up is delivered; the clock
    // must outlive it.
    EXPECT_TRUE(waitUntil([&] { return clock.pendingSleeps() == 0; }));
    processEventsFor(std::chrono::milliseconds(20));
}

void AccountViewFixture::SetUp()
{
    WindowFixture::SetUp();
    view = std::make_unique<AccountView>(tokens, *client, *store, server.serviceHosts(), *settings, [] {});
    view->resize(1200, 800);
}

void AccountViewFixture::TearDown()
{
    view.reset();
    processEventsFor(std::chrono::milliseconds(20));
}

TranscriptListViewModel &AccountViewFixture::showLoaded()
{
    view->show();
    // An expectation, not an assertion, because the function has to return a model even when the
    // wait times out.
    EXPECT_TRUE(waitUntil([&] { return listRequests() > 0 && !view->controller()->transcriptsModel().isLoading(); }));
    return view->controller()->transcriptsModel();
}

} // namespace quendel::test
