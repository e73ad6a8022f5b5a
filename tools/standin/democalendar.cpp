/*
 * Keeps a small set of calendar events, accounts and preferences in memory and answers calendar
 * requests from them. The constructor lays the events out around one reading of the clock;
 * eventsReply() reads the clock again, so an event moves from upcoming to past as time goes by.
 * One mutex guards all three JSON values: the public methods take it themselves, while the private
 * connections() expects it held. installCalendarRoutes() binds the replies to paths and adds the
 * linked-recording and connection routes.
 */
#include "standin/democalendar.h"

#include "standin/democalendarlinkedrecordings.h"
#include "standin/democalendarconnections.h"
#include "standin/demohostilenames.h"

#include <QMutexLocker>
#include <algorithm>

namespace quendel::standin {

namespace {

using nlohmann::json;

json participant(const char *name, const char *status, bool isSelf)
{
    return {{"name", name}, {"response_status", status}, {"is_self", isSelf}};
}

// Times are in seconds but the length is in minutes: a start of 1000 with 30 minutes ends at 2800.
// The link and the place are left out of the object when null, so a reader tests for the key, not
// for a null value.
json timedEvent(const char *id, const char *title, qint64 start, qint64 minutes, json participants,
                const char *meetingURL = nullptr, const char *location = nullptr)
{
    json event = {{"id", id},
                  {"title", title},
                  {"start_at", start},
                  {"end_at", start + minutes * 60},
                  {"all_day", false},
                  {"account_email", "demo@example.invalid"},
                  {"calendar_url", std::string("https://calendar.example.invalid/event/") + id},
                  {"eligible_for_reminder", true},
                  {"is_solo", false},
                  {"participants", std::move(participants)}};
    if (meetingURL)
        event["meeting_url"] = meetingURL;
    if (location)
        event["location"] = location;
    return event;
}

/// `event` from another calendar than the demo user's own.
json withAccount(json event, const char *email)
{
    event["account_email"] = email;
    return event;
}

double secondsOf(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

/// When a timed event ends (its start when it has no end); none for an all-day one.
std::optional<double> endOf(const json &event)
{
    if (event.contains("end_at"))
        return event["end_at"].get<double>();
    if (event.contains("start_at"))
        return event["start_at"].get<double>();
    return std::nullopt;
}

/// An all-day event's day start, for ordering; its date string read as UTC.
double startOf(const json &event)
{
    if (event.contains("start_at"))
        return event["start_at"].get<double>();
    const QDate day = QDate::fromString(QString::fromStdString(event.value("start_date", std::string())), Qt::ISODate);
    return secondsOf(day.startOfDay(Qt::UTC));
}

Reply badRequest(const char *message)
{
    return Reply::json(400, {{"message", message}});
}

} // namespace

DemoCalendar::DemoCalendar(DemoLibrary::Now now, std::chrono::seconds currentMeetingLeft)
    : m_now(std::move(now))
{
    const QDateTime start = m_now();
    const qint64 at = start.toSecsSinceEpoch();
    const qint64 hour = 3600;
    const qint64 day = 24 * hour;
    const json team = json::array({participant("Demo User", "accepted", true), participant("Alex Rivera", "accepted", false),
                                   participant("Priya Natarajan", "tentative", false),
                                   participant(hostilePersonName, "declined", false)});
    const json pair = json::array({participant("Demo User", "accepted", true), participant("Alex Rivera", "accepted", false)});
    // The length of 0 is a placeholder, since end_at is replaced right after by the time left.
    // With the default five minutes the meeting runs from 600 seconds before the clock reading to
    // 300 after it.
    json current = timedEvent("demo-event-now", "Product sync", at - 10 * 60, 0, team,
                              "https://meet.example.invalid/product-sync", "Room 4");
    current["end_at"] = at + qint64(currentMeetingLeft.count());
    // The current meeting has to stay first, because currentMeeting() and moveCurrentMeetingEnd()
    // use index 0. The all-day event carries start_date and neither start_at nor end_at, which is
    // how endOf(), startOf() and the window filter tell it from a timed one.
    m_events = json::array({
        current,
        timedEvent("demo-event-design", "Design review", at + 2 * hour, 60, team, "https://meet.example.invalid/design"),
        withAccount(timedEvent("demo-event-one-on-one", hostileMeetingTitle, at + 4 * hour, 30, team, nullptr, "Café on 3rd"),
                    "jordan.blake.shared-team-calendar-for-partners@partner-team-calendars.example.invalid"),
        timedEvent("demo-event-customer",
                   "Customer call: Northwind renewal, pricing questions, the onboarding plan for their three new "
                   "regional teams and the support hand-over before the summer release",
                   at + day + hour, 45, team,
                   "https://meet.example.invalid/northwind"),
        timedEvent("demo-event-planning", "Quarterly planning", at + day + 3 * hour, 90, team),
        {{"id", "demo-event-offsite"},
         {"title", hostileOffsiteTitle},
         {"all_day", true},
         {"start_date", start.toUTC().addDays(1).date().toString(Qt::ISODate).toStdString()},
         {"account_email", "demo@example.invalid"},
         {"eligible_for_reminder", false},
         {"participants", json::array()}},
        timedEvent("demo-event-retro", "Sprint retrospective", at - 2 * day, 60, team,
                   "https://meet.example.invalid/retro"),
        timedEvent("demo-event-hiring", "Hiring sync", at - 5 * day, 30, pair),
    });
    m_accounts = json::array(
        {{{"id", 42}, {"email", "demo@example.invalid"}, {"display_name", "Demo User"}, {"token_health", "active"}}});
    m_preferences = {{"reminders_enabled", true}, {"speaker_names_enabled", true}, {"event_title_enabled", false}};
}

// Position decides here, not the clock: once its end has passed, the same meeting is still
// returned. The caller gets a copy.
json DemoCalendar::currentMeeting() const
{
    QMutexLocker locker(&m_mutex);
    return m_events[0];
}

void DemoCalendar::moveCurrentMeetingEnd(const QDateTime &end)
{
    QMutexLocker locker(&m_mutex);
    m_events[0]["end_at"] = end.toSecsSinceEpoch();
}

// Checks the query, then filters, sorts and cuts out one page. The period must be valid even when
// a window is given, though the window then replaces it as the filter and the order is earliest
// first.
Reply DemoCalendar::eventsReply(const RecordedRequest &request) const
{
    const QString period = request.queryValue(QStringLiteral("period"));
    if (period != QLatin1String("upcoming") && period != QLatin1String("past"))
        return badRequest("unknown period");
    bool offsetOK = true;
    const qint64 offset = request.hasQueryItem(QStringLiteral("offset"))
        ? request.queryValue(QStringLiteral("offset")).toLongLong(&offsetOK)
        : 0;
    if (!offsetOK || offset < 0)
        return badRequest("bad offset");
    std::optional<double> windowStart;
    std::optional<double> windowEnd;
    // Without end_at the window shrinks to the single moment start_at, which finds the meetings
    // running then.
    if (request.hasQueryItem(QStringLiteral("start_at"))) {
        windowStart = request.queryValue(QStringLiteral("start_at")).toDouble();
        windowEnd = request.hasQueryItem(QStringLiteral("end_at")) ? request.queryValue(QStringLiteral("end_at")).toDouble()
                                                                     : *windowStart;
    }

    QMutexLocker locker(&m_mutex);
    const double now = secondsOf(m_now());
    std::vector<json> chosen;
    for (const json &event : m_events) {
        const std::optional<double> end = endOf(event);
        // Both bounds are inclusive: for a window from 1000 to 2000, a meeting that ends at 1000
        // or starts at 2000 is kept. The start_at test has to come first, since the lookup after
        // it needs the key; all-day events drop out there.
        if (windowStart) {
            // A window asks for timed meetings that overlap it.
            if (!event.contains("start_at") || event["start_at"].get<double>() > *windowEnd || end.value_or(0) < *windowStart)
                continue;
        } else {
            // An end equal to the present moment counts as ended. An all-day event has no end, so
            // it lasts until 24 hours after its UTC day start: one dated 10 June turns past at
            // 00:00 UTC on 11 June.
            const bool ended = end ? *end <= now : QDateTime::fromSecsSinceEpoch(qint64(startOf(event)), Qt::UTC).addDays(1)
                                                          <= QDateTime::fromSecsSinceEpoch(qint64(now), Qt::UTC);
            if (ended != (period == QLatin1String("past")))
                continue;
        }
        chosen.push_back(event);
    }
    const bool latestFirst = period == QLatin1String("past") && !windowStart;
    // A stable sort keeps events with equal starts in their stored order, so they do not swap
    // places between two page requests.
    std::stable_sort(chosen.begin(), chosen.end(), [latestFirst](const json &left, const json &right) {
        return latestFirst ? startOf(left) > startOf(right) : startOf(left) < startOf(right);
    });
    json page = json::array();
    // An offset past the end gives an empty page, not an error. At start-up six events are
    // upcoming: offset 0 returns five of them and next_offset 5, offset 5 returns the last one
    // without next_offset, which tells the client to stop.
    for (qint64 index = offset; index < qint64(chosen.size()) && index < offset + pageSize; ++index)
        page.push_back(chosen[size_t(index)]);
    json body = {{"events", page}};
    if (offset + pageSize < qint64(chosen.size()))
        body["next_offset"] = offset + pageSize;
    return Reply::json(200, body);
}

// The recordings list is empty here for every event. DemoCalendarRecordings takes the 404 as a
// meeting that is not available.
Reply DemoCalendar::eventReply(const QString &id) const
{
    QMutexLocker locker(&m_mutex);
    for (const json &event : m_events) {
        if (event["id"] == id.toStdString())
            return Reply::json(200, {{"event", event}, {"recordings", json::array()}});
    }
    return Reply::json(404, {{"message", "No such event."}});
}

// Takes no lock, so the caller must hold m_mutex. Locking here as well would deadlock
// connectionsReply(), as a QMutex is not recursive.
json DemoCalendar::connections() const
{
    return {{"accounts", m_accounts}, {"preferences", m_preferences}};
}

Reply DemoCalendar::connectionsReply() const
{
    QMutexLocker locker(&m_mutex);
    return Reply::json(200, connections());
}

// The two required switches are checked before anything is stored, so a refused request changes
// nothing. The title switch is optional: when absent or not a boolean it keeps its value.
Reply DemoCalendar::preferencesReply(const RecordedRequest &request)
{
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("reminders_enabled") || !body["reminders_enabled"].is_boolean()
        || !body.contains("speaker_names_enabled") || !body["speaker_names_enabled"].is_boolean())
        return badRequest("reminders_enabled and speaker_names_enabled are required");
    QMutexLocker locker(&m_mutex);
    m_preferences["reminders_enabled"] = body["reminders_enabled"];
    m_preferences["speaker_names_enabled"] = body["speaker_names_enabled"];
    if (body.contains("event_title_enabled") && body["event_title_enabled"].is_boolean())
        m_preferences["event_title_enabled"] = body["event_title_enabled"];
    return Reply::json(200, m_preferences);
}

// An id that is not a number leaves ok false and matches no account, so it gets the same 404 as an
// unknown one.
Reply DemoCalendar::disconnectReply(const QString &id)
{
    QMutexLocker locker(&m_mutex);
    bool ok = false;
    const qint64 number = id.toLongLong(&ok);
    const auto found = std::find_if(m_accounts.begin(), m_accounts.end(),
                                    [&](const json &account) { return ok && account["id"].get<qint64>() == number; });
    if (found == m_accounts.end())
        return Reply::json(404, {{"message", "No such calendar account."}});
    m_accounts.erase(found);
    return Reply::json(200, {{"status", "disconnected"}});
}

// Needs an account with an "id". A known id is overwritten at its place in the list, so connecting
// the same account twice leaves one entry.
void DemoCalendar::addAccount(const json &account)
{
    QMutexLocker locker(&m_mutex);
    const auto same = std::find_if(m_accounts.begin(), m_accounts.end(),
                                   [&](const json &known) { return known["id"] == account["id"]; });
    if (same != m_accounts.end())
        *same = account;
    else
        m_accounts.push_back(account);
}

void installCalendarRoutes(StandinServer &server, std::shared_ptr<DemoCalendar> calendar, const HandlerWrap &wrap)
{
    serveWrapped(server, wrap, "GET", "/v1/calendar/events",
                 [calendar](const RecordedRequest &request) { return calendar->eventsReply(request); });
    serveWrapped(server, wrap, "GET", "/v1/calendar/events/{id}", [calendar](const RecordedRequest &request) {
        return calendar->eventReply(request.pathParams.value(QStringLiteral("id")));
    });
    serveWrapped(server, wrap, "GET", "/v1/calendar/connections",
                 [calendar](const RecordedRequest &) { return calendar->connectionsReply(); });
    serveWrapped(server, wrap, "DELETE", "/v1/calendar/connections/{id}", [calendar](const RecordedRequest &request) {
        return calendar->disconnectReply(request.pathParams.value(QStringLiteral("id")));
    });
    // Registers the same method and path as the single-event route above, after it, with a handler
    // that adds the linked recordings.
    installCalendarLinkedRecordingRoutes(server, calendar, wrap);
    // Connecting through the consent page, and the preference saves.
    installCalendarConnectionRoutes(server, std::make_shared<DemoCalendarConnections>(calendar), wrap);
}

} // namespace quendel::standin
