/*
 * Puts together the routes of the demo server. A table pairs endpoints with fixed JSON documents,
 * which are read once during installation and then sent for each request. Endpoints with behaviour
 * of their own come from separate installers, most of which receive a wrapper that puts
 * requireSignIn() in front of their handlers. The settings and billing objects are shared between
 * their routes and the returned state, so a caller can see what requests have changed.
 */
#include "standin/demoroutes.h"

#include "standin/askroutes.h"
#include "standin/chatroutes.h"
#include "standin/demoadministration.h"
#include "standin/demobilling.h"
#include "standin/democalendar.h"
#include "standin/demohostilenames.h"
#include "standin/demoexports.h"
#include "standin/demosettings.h"
#include "standin/demouploads.h"

#include <QFile>

namespace quendel::standin {

namespace {

// One row of the table: the HTTP method, the path with "{id}" for a variable segment, and the file
// name below fixtures/.
struct FixtureRoute {
    const char *method;
    const char *pattern;
    const char *fixture;
};

// Endpoints whose demo answer is a fixed document.
constexpr FixtureRoute kFixtureRoutes[] = {
    {"GET", "/v1/healthcheck", "healthcheck.json"},
    // Transcripts
    {"GET", "/v1/transcript/list/", "transcript_list.json"},
    {"GET", "/v1/transcript/{id}", "transcript_detail.json"},
    {"GET", "/v1/transcript/{id}/summary", "transcript_summary.json"},
    {"GET", "/v1/transcript/{id}/translate", "transcript_translation.json"},
    {"GET", "/v1/transcript/{id}/notes", "transcript_ai_action.json"},
    {"GET", "/v1/transcript/{id}/follow_up", "transcript_ai_action.json"},
    {"GET", "/v1/transcript/{id}/outline", "transcript_ai_action.json"},
    {"GET", "/v1/transcript/{id}/action_items", "transcript_ai_action.json"},
    {"POST", "/v1/transcript/{id}/action", "transcript_action.json"},
    {"POST", "/v1/utterances", "utterances.json"},
    {"GET", "/v1/job/{id}", "job.json"},
    {"GET", "/v1/search", "search.json"},
    // Collections
    {"GET", "/v1/collections", "collections.json"},
    {"POST", "/api/collections", "collection_mutation.json"},
    {"POST", "/api/transcript/{id}/collections", "transcript_collections.json"},
    // Uploads and reports (the protocol itself: installUploadRoutes)
    // Account and settings (the account's plan and usage: DemoAccountPlan)
    {"GET", "/v1/user", "user.json"},
    // Calendar
    {"GET", "/v1/calendar/recordings/{id}", "calendar_recording.json"},
    {"PUT", "/v1/calendar/recordings/{id}", "calendar_recording.json"},
    {"DELETE", "/v1/calendar/recordings/{id}", "calendar_recording.json"},
    {"POST", "/v1/calendar/recordings/{id}/identify-speakers", "calendar_job.json"},
    {"GET", "/v1/calendar/jobs/{id}", "calendar_job.json"},
    // Automatic sorting
    {"GET", "/v1/collection-sorting/pending", "sorting_pending.json"},
    {"POST", "/v1/collection-sorting/{id}/resolve", "sorting_resolution.json"},
    {"GET", "/v1/collection-sorting/settings", "sorting_settings.json"},
    {"PATCH", "/v1/collection-sorting/settings", "sorting_settings.json"},
    {"GET", "/v1/workspaces", "workspaces.json"},
};

// Crash reports need no sign-in: they are sent at start, before the session is restored.
void installCrashReportRoute(StandinServer &server)
{
    server.on("POST", "/crash-reports", Reply::text(200, "ok"));
}

} // namespace

// Reads from the Qt resources built into the program (the ":/" prefix), so a changed file takes
// effect only after a rebuild. The bytes are passed on without being parsed here. `status` applies
// only when the file opens; otherwise the answer is the 500.
Reply fixtureReply(const QString &name, int status)
{
    QFile file(QStringLiteral(":/standin/fixtures/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return Reply::json(500, {{"error", "missing fixture " + name.toStdString()}});
    return Reply::text(status, file.readAll(), "application/json");
}

// The check runs on each request, not once at installation, so a token that stops being valid is
// refused from then on, and `handler` is not called. `oauth` is held by reference and must outlive
// the returned handler.
StandinServer::Handler requireSignIn(StandinOAuth &oauth, StandinServer::Handler handler)
{
    return [&oauth, handler = std::move(handler)](const RecordedRequest &request) {
        if (!oauth.isAuthorized(request))
            return Reply::json(401, {{"error", "unauthorized"}});
        return handler(request);
    };
}

DemoState installDemoRoutes(StandinServer &server)
{
    // Created before the installers run, because the same two objects go both to the routes and to
    // the caller.
    DemoState state{std::make_shared<DemoSettings>(), std::make_shared<DemoBilling>()};
    for (const FixtureRoute &route : kFixtureRoutes) {
        // A missing fixture does not stop the installation: its 500 reply is stored like any other
        // and reaches a signed-in client that asks for that endpoint.
        const Reply reply = fixtureReply(QString::fromLatin1(route.fixture));
        server.on(route.method, route.pattern,
                  requireSignIn(server.oauth(), [reply](const RecordedRequest &) { return reply; }));
    }
    installUploadRoutes(server, std::make_shared<DemoUploads>(), [&server](StandinServer::Handler handler) {
        return requireSignIn(server.oauth(), std::move(handler));
    });
    // Unlike the settings and billing, the calendar is not part of the returned state, so a caller
    // cannot reach it through there.
    const auto calendar = std::make_shared<DemoCalendar>();
    // A second calendar, named the way anyone could name it.
    calendar->addAccount(hostileCalendarAccount());
    installCalendarRoutes(server, calendar, [&server](StandinServer::Handler handler) {
        return requireSignIn(server.oauth(), std::move(handler));
    });
    installSettingsRoutes(server, state.settings, [&server](StandinServer::Handler handler) {
        return requireSignIn(server.oauth(), std::move(handler));
    });
    installBillingRoutes(server, state.billing, [&server](StandinServer::Handler handler) {
        return requireSignIn(server.oauth(), std::move(handler));
    });
    // The base URL is passed as a function and so read when it is called, not while the routes are
    // being installed. The second handler sends the same job.json that the table serves for
    // "/v1/job/{id}".
    installExportRoutes(server, std::make_shared<DemoExports>(fixtureExportContent(), [&server] { return server.baseUrl().toString().toUtf8(); }),
                        [reply = fixtureReply(QStringLiteral("job.json"))](const RecordedRequest &) { return reply; },
                        [&server](StandinServer::Handler handler) { return requireSignIn(server.oauth(), std::move(handler)); });
    installAskRoutes(server);
    installChatRoutes(server);
    installCrashReportRoute(server);
    installAdministrationRoutes(server);
    return state;
}

} // namespace quendel::standin
