/*
 * Plays out connecting a calendar in a browser: an API call creates a one-time state and answers a
 * link, the consent page shows a form that carries the state back, and the form's answer uses it
 * up. On "allow" an account is added to the shared DemoCalendar and the browser is redirected to
 * the application. The pending states are the only memory between these steps and have a mutex of
 * their own. Preference saves pass through here too, so that their answer can be altered.
 */
#include "standin/democalendarconnections.h"

#include <QMutexLocker>
#include <QUuid>

namespace quendel::standin {

using nlohmann::json;

namespace {

QString formValue(const RecordedRequest &request, const QString &name)
{
    for (const auto &[key, value] : request.formItems()) {
        if (key == name)
            return value;
    }
    return {};
}

Reply badRequest(const char *message)
{
    return Reply::json(400, {{"message", message}});
}

} // namespace

DemoCalendarConnections::DemoCalendarConnections(std::shared_ptr<DemoCalendar> calendar)
    : m_calendar(std::move(calendar))
{
}

Reply DemoCalendarConnections::authorizationReply(const RecordedRequest &request, const QByteArray &baseUrl)
{
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("client") || !body["client"].is_string())
        return badRequest("client is required");
    // Stored before the link is answered, so the link works as soon as the client has it. A state
    // stays pending until its form is answered, however long that takes.
    const QString state = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QMutexLocker locker(&m_mutex);
        m_pendingStates.insert(state);
    }
    return Reply::json(200, {{"authorization_url", (baseUrl + "/calendar/consent?state=" + state.toUtf8()).toStdString()}});
}

// Looks the state up without removing it, so the page can be reloaded. The state goes into the
// HTML unescaped, which relies on every pending state being a UUID of hex digits and hyphens.
Reply DemoCalendarConnections::consentPageReply(const RecordedRequest &request) const
{
    const QString state = request.queryValue(QStringLiteral("state"));
    {
        QMutexLocker locker(&m_mutex);
        if (!m_pendingStates.contains(state))
            return Reply::html(400, "<!doctype html><title>Calendar</title><p>This link has expired.</p>");
    }
    const QByteArray page = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Connect Google Calendar</title></head>"
                            "<body><h1>Quendel wants to read your calendar</h1>"
                            "<p>Quendel will see the meetings of your primary calendar.</p>"
                            "<form method=\"post\" action=\"/calendar/consent\">"
                            "<input type=\"hidden\" name=\"state\" value=\""
        + state.toUtf8()
        + "\">"
          "<button name=\"choice\" value=\"allow\">Allow</button> "
          "<button name=\"choice\" value=\"deny\">Deny</button>"
          "</form></body></html>";
    return Reply::html(200, page);
}

Reply DemoCalendarConnections::consentAnswerReply(const RecordedRequest &request)
{
    const QString state = formValue(request, QStringLiteral("state"));
    {
        QMutexLocker locker(&m_mutex);
        // Testing and using up the state is one step under the lock, so of two answers with the
        // same state just one gets through. Denying uses it up too.
        if (!m_pendingStates.remove(state))
            return Reply::html(400, "<!doctype html><title>Calendar</title><p>This link has expired.</p>");
    }
    if (formValue(request, QStringLiteral("choice")) != QLatin1String("allow"))
        return Reply::html(200, "<!doctype html><title>Calendar</title><p>No calendar was connected.</p>");
    m_calendar->addAccount({{"id", connectedAccountID},
                            {"email", connectedAccountEmail},
                            {"display_name", "Work Calendar"},
                            {"token_health", "active"}});
    return Reply::redirect("quendel://calendar/connected?state=" + QUrl::toPercentEncoding(state));
}

// The calendar gets the request whether the switch is on or off. With it on, a reminders_enabled
// of true is stored as true but answered as false, and a later GET of the connections shows true.
Reply DemoCalendarConnections::preferencesReply(const RecordedRequest &request)
{
    const Reply stored = m_calendar->preferencesReply(request);
    if (!m_answerOtherPreferences)
        return stored;
    json answer = request.jsonBody();
    answer["reminders_enabled"] = !answer.value("reminders_enabled", false);
    return Reply::json(200, answer);
}

void installCalendarConnectionRoutes(StandinServer &server, std::shared_ptr<DemoCalendarConnections> connections,
                                     const HandlerWrap &wrap)
{
    // The base address is read at each request, not at installation. The server is captured by
    // reference, so it has to outlive this handler.
    serveWrapped(server, wrap, "POST", "/v1/calendar/connections", [connections, &server](const RecordedRequest &request) {
        return connections->authorizationReply(request, server.baseUrl().toString().toUtf8());
    });
    serveWrapped(server, wrap, "PUT", "/v1/calendar/preferences",
                 [connections](const RecordedRequest &request) { return connections->preferencesReply(request); });
    server.on("GET", "/calendar/consent",
              [connections](const RecordedRequest &request) { return connections->consentPageReply(request); });
    server.on("POST", "/calendar/consent",
              [connections](const RecordedRequest &request) { return connections->consentAnswerReply(request); });
}

} // namespace quendel::standin
