#include "standin/demoroutes.h"

#include <QFile>

namespace quendel::standin {

namespace {

struct FixtureRoute {
    const char *method;
    const char *pattern;
    const char *fixture;
};

// Endpoints whose demo answer is a fixed document.
constexpr FixtureRoute kFixtureRoutes[] = {
    {"GET", "/v1/healthcheck", "healthcheck.json"},
    {"GET", "/v1/workspaces", "workspaces.json"},
};

} // namespace

Reply fixtureReply(const QString &name, int status)
{
    QFile file(QStringLiteral(":/standin/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Reply::json(500, {{"error", "missing fixture " + name.toStdString()}});
    return Reply::text(status, file.readAll(), "application/json");
}

StandinServer::Handler requireSignIn(StandinOAuth &oauth, StandinServer::Handler handler)
{
    return [&oauth, handler = std::move(handler)](const RecordedRequest &request) {
        if (!oauth.isAuthorized(request))
            return Reply::json(401, {{"error", "unauthorized"}});
        return handler(request);
    };
}

void installDemoRoutes(StandinServer &server)
{
    for (const FixtureRoute &route : kFixtureRoutes) {
        const Reply reply = fixtureReply(QString::fromLatin1(route.fixture));
        server.on(route.method, route.pattern,
                  requireSignIn(server.oauth(), [reply](const RecordedRequest &) { return reply; }));
    }
}

} // namespace quendel::standin
