/*
 * Answers the single-event request from DemoCalendar::eventReply() and, for one fixed meeting,
 * replaces the empty recordings list with two fixed entries.
 */
#include "standin/democalendarlinkedrecordings.h"

namespace quendel::standin {

void installCalendarLinkedRecordingRoutes(StandinServer &server, std::shared_ptr<DemoCalendar> calendar,
                                          const HandlerWrap &wrap)
{
    serveWrapped(server, wrap, "GET", "/v1/calendar/events/{id}", [calendar](const RecordedRequest &request) {
        const QString id = request.pathParams.value(QStringLiteral("id"));
        Reply reply = calendar->eventReply(id);
        // A 404 and the other meetings pass through unchanged, so the parsing below sees just the
        // JSON of a found event.
        if (reply.status != 200 || id != QLatin1String(linkedDemoMeetingID))
            return reply;
        nlohmann::json body = nlohmann::json::parse(reply.body.toStdString());
        // The second entry has no title, so a reader has to cope with the missing key.
        body["recordings"] = nlohmann::json::array({
            {{"uuid", "7d1c2f0e-4b7a-4c55-9a5e-2f1b0c9e8a11"},
             {"title", "Sprint retrospective"},
             {"workspace_uuid", "6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10"}},
            {{"uuid", "3a9e8b71-0c2d-4f6e-8b1a-5c7d9e0f1a22"}, {"workspace_uuid", "6f1c2a4e-8d3b-4c1e-9a57-2b0d4e6f8a10"}},
        });
        return Reply::json(200, body);
    });
}

} // namespace quendel::standin
