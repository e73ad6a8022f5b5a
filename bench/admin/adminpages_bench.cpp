// What an administration page costs when the service sends its lists whole at 100,000 entries
// (members, invitations, domains, and member overrides of as many settings): from the page's
// opening to its first rows on screen, against a bare client that fetches the same members with
// QNetworkAccessManager, parses them with QJsonDocument and shows the first 50 in a QListWidget.
// Both sides fetch from the stand-in service, in turns in one run. Prints both sides, the ratio, the
// longest stretch the window's event loop went without turning, and the goals: each page's first
// rows within 1 s and no turn over 50 ms.

#include "../inturns.h"
#include "../servicebench.h"
#include "api/apiclient.h"
#include "session/workspacestore.h"
#include "standin/demoadministration.h"
#include "standin/standinserver.h"
#include "standin/waiting.h"
#include "eventloopwatch.h"
#include "workspaceadmin/workspaceadminpagemodel.h"
#include "workspaceadmin/workspaceadminpageview.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QNetworkReply>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <nlohmann/json.hpp>

using namespace quendel;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

constexpr int crowd = 100'000;
constexpr int rounds = 5;
constexpr const char *research = "b2e4c6a8-1f3d-4e5b-8c7a-9d0e1f2a3b4c";

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = 60s)
{
    return standin::spinUntil(done, limit);
}

void serveTheOrganization(standin::StandinServer &server)
{
    server.on("GET", "/v1/workspaces",
              standin::Reply::json(200, {{"workspaces", json::array({{{"uuid", "p-1"}, {"type", "personal"}, {"name", "Mine"}},
                                                                     {{"uuid", research}, {"type", "organization"},
                                                                      {"name", "Crowded"}, {"role", "owner"}}})}}));
    server.on("GET", QByteArray("/v1/workspaces/") + research,
              standin::Reply::json(200, {{"workspace", {{"uuid", research}, {"name", "Crowded"}, {"role", "owner"}}}}));
    server.on("GET", QByteArray("/v1/workspaces/") + research + "/audit-events",
              standin::Reply::json(200, {{"events", json::array()}, {"next_cursor", nullptr}}));
    server.on("GET", "/v1/settings", standin::Reply::json(200, {{"options", {{"languages", {{"de", "German"}}}}}}));
    standin::installCrowdedAdministration(server, crowd);
}

struct PageCost {
    double longestTurn = 0;
};

// Opens `page` and waits for its first rows on screen; the rows of its first section as the checksum.
qint64 openPage(APIClient &client, WorkspaceStore &store, WorkspaceAdminPage page, PageCost &cost)
{
    QuendelWorkspace workspace;
    for (const QuendelWorkspace &listed : store.workspaces())
        if (listed.uuid == QLatin1String(research))
            workspace = listed;
    test::EventLoopWatch turns;
    WorkspaceAdminPageView view(client, store, workspace, page);
    view.resize(640, 700);
    view.show();
    if (!waitUntil([&] { return !view.model()->loading() && !view.content().isEmpty(); }))
        std::abort();
    view.repaint();
    // One more turn, so the watch sees the work done since its last one.
    waitUntil([] { return false; }, 5ms);
    cost.longestTurn = std::max(cost.longestTurn, turns.longestBusyMs());
    return view.content().first().rows.size();
}

qint64 bareMembers(QNetworkAccessManager &network, const QUrl &base, PageCost &cost)
{
    test::EventLoopWatch turns;
    QNetworkRequest request(QUrl(base.toString() + QStringLiteral("/v1/workspaces/") + QLatin1String(research)
                                 + QStringLiteral("/members")));
    QNetworkReply *reply = network.get(request);
    if (!waitUntil([&] { return reply->isFinished(); }))
        std::abort();
    const QJsonArray members = QJsonDocument::fromJson(reply->readAll()).object().value(QLatin1String("members")).toArray();
    reply->deleteLater();
    QListWidget list;
    for (qsizetype index = 0; index < std::min<qsizetype>(members.size(), 50); ++index)
        list.addItem(members.at(index).toObject().value(QLatin1String("email")).toString());
    list.resize(640, 700);
    list.show();
    list.repaint();
    waitUntil([] { return false; }, 5ms);
    cost.longestTurn = std::max(cost.longestTurn, turns.longestBusyMs());
    return list.count();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    QSettings settings(home.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    standin::StandinServer server;
    if (!server.listen())
        return 1;
    serveTheOrganization(server);
    bench::BenchTokens tokens;
    APIClient client(tokens, server.serviceHosts());
    WorkspaceStore store(client, settings);
    client.setWorkspaceContext(&store);
    bench::waitFor(store.refresh(true));
    QNetworkAccessManager network;

    int result = 0;
    const struct {
        const char *name;
        WorkspaceAdminPage page;
    } pages[] = {
        {"People", WorkspaceAdminPage::People},         {"Verified Domains", WorkspaceAdminPage::Domains},
        {"General", WorkspaceAdminPage::General},       {"Automation", WorkspaceAdminPage::Automation},
        {"Audit History", WorkspaceAdminPage::Audit},
    };
    for (const auto &entry : pages) {
        PageCost ours;
        PageCost bare;
        std::vector<bench::Side> sides{{std::string(entry.name) + " page view", [&] { return openPage(client, store, entry.page, ours); }}};
        // The members list is the peer's work; a page of other lists is timed on its own.
        if (entry.page == WorkspaceAdminPage::People)
            sides.push_back({"QNAM + QJsonDocument + QListWidget of 50", [&] { return bareMembers(network, server.baseUrl(), bare); }});
        result |= bench::compareInTurns(std::string(entry.name) + " page with 100,000 entries per list", sides, rounds);
        std::printf("  longest event-loop turn: page view %.1f ms", ours.longestTurn);
        if (sides.size() > 1)
            std::printf(", bare client %.1f ms", bare.longestTurn);
        std::printf("  goal < 50 ms: %s\n", ours.longestTurn < 50 ? "met" : "missed");
        std::fflush(stdout);
    }
    std::printf("goal: each page's first rows within 1000 ms (the median above)\n");
    return result;
}
