/*
 * Links transcripts of a DemoLibrary to events of a DemoCalendar and names their speakers after
 * the event's participants. Links and jobs are kept here under one mutex, while meetings,
 * preferences and transcripts are fetched afresh from the other two objects. Naming takes two
 * steps: identifyReply() checks the conditions and stores a job, then repeated jobReply() calls
 * count it down until one runs finish(), which writes the names to the library. That call reaches
 * the calendar and the library with the mutex held, so neither may call back into this object.
 */
#include "standin/democalendarrecordings.h"

#include "standin/demohostilenames.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <algorithm>
#include <map>
#include <vector>

namespace quendel::standin {

namespace {

using nlohmann::json;

Reply refused(const char *code)
{
    return Reply::json(409, {{"description", code}});
}

Reply noSuchRecording()
{
    return Reply::json(404, {{"message", "No such recording."}});
}

/// The body of a 200 answer of the calendar; none for any other.
std::optional<json> answerBody(const Reply &reply)
{
    if (reply.status != 200)
        return std::nullopt;
    json body = json::parse(reply.body.toStdString(), nullptr, false);
    return body.is_discarded() ? std::nullopt : std::optional<json>(std::move(body));
}

/// A label the service gave a speaker, not a name someone chose.
bool isAutomaticLabel(const std::string &speaker)
{
    // Matches "Speaker A" and "Speaker AB", but not "Speaker 1" or "Speaker ABC"; what does not
    // match is treated as a chosen name and kept.
    static const QRegularExpression label(QStringLiteral("^Speaker [A-Z]{1,2}$"));
    return label.match(QString::fromStdString(speaker)).hasMatch();
}

} // namespace

DemoCalendarRecordings::DemoCalendarRecordings(std::shared_ptr<DemoCalendar> calendar,
                                               std::shared_ptr<DemoLibrary> library, int runningPolls)
    : m_calendar(std::move(calendar))
    , m_library(std::move(library))
    , m_runningPolls(runningPolls)
{
}

// Replaces an earlier link of the same transcript. Neither id is checked here; linkReply() does
// that before it calls.
void DemoCalendarRecordings::link(const QString &transcriptUUID, const QString &eventID)
{
    QMutexLocker locker(&m_mutex);
    m_links.insert(transcriptUUID, eventID);
}

std::optional<json> DemoCalendarRecordings::recording(const QString &transcriptUUID) const
{
    const std::optional<json> transcript = m_library->detail(transcriptUUID.toStdString());
    if (!transcript)
        return std::nullopt;
    json answer = {{"can_edit", true}};
    // The end is derived from the length: a created_at of 1000 with a duration of 90 gives 1000 to
    // 1090. Without a numeric created_at both times are left out.
    if (transcript->contains("created_at") && (*transcript)["created_at"].is_number()) {
        const double start = (*transcript)["created_at"].get<double>();
        answer["recorded_start_at"] = start;
        answer["recorded_end_at"] = start + transcript->value("duration", 0.0);
    }
    // The lock covers just the lookup, so it is not held during the calendar call. An empty id
    // means no link.
    QString eventID;
    {
        QMutexLocker locker(&m_mutex);
        eventID = m_links.value(transcriptUUID);
    }
    if (eventID.isEmpty())
        return answer;
    // When the calendar does not find the event, the answer has no "meeting". An all-day event
    // gives one without times.
    if (const std::optional<json> found = answerBody(m_calendar->eventReply(eventID))) {
        const json &event = (*found)["event"];
        json meeting = {{"id", event["id"]}, {"title", event.value("title", "")}};
        for (const char *key : {"start_at", "end_at"}) {
            if (event.contains(key))
                meeting[key] = event[key];
        }
        answer["meeting"] = meeting;
    }
    return answer;
}

Reply DemoCalendarRecordings::recordingReply(const QString &transcriptUUID) const
{
    const std::optional<json> answer = recording(transcriptUUID);
    return answer ? Reply::json(200, *answer) : noSuchRecording();
}

// Checks the body, the recording and the meeting in that order (400, 404, 409) and stores the link
// after all three, so a refused request changes nothing.
Reply DemoCalendarRecordings::linkReply(const QString &transcriptUUID, const RecordedRequest &request)
{
    const json body = request.jsonBody();
    if (!body.is_object() || !body.contains("calendar_event_id") || !body["calendar_event_id"].is_string())
        return Reply::json(400, {{"message", "calendar_event_id is required"}});
    if (!m_library->detail(transcriptUUID.toStdString()))
        return noSuchRecording();
    const QString eventID = QString::fromStdString(body["calendar_event_id"].get<std::string>());
    const std::optional<json> found = answerBody(m_calendar->eventReply(eventID));
    if (!found)
        return refused("meeting_unavailable");
    link(transcriptUUID, eventID);
    json answer = *recording(transcriptUUID);
    const std::optional<json> connections = answerBody(m_calendar->connectionsReply());
    // The transcript takes the meeting's title only while the preference is on, which it is not at
    // start-up. A meeting without a title leaves the headline alone.
    const bool renames = connections && (*connections)["preferences"].value("event_title_enabled", false);
    const std::string title = (*found)["event"].value("title", "");
    if (renames && !title.empty()) {
        m_library->update(transcriptUUID.toStdString(), [&title](json &row) { row["headline"] = title; });
        answer["renamed_title"] = title;
    }
    return Reply::json(200, answer);
}

// Removing a link that is not there does nothing, so the request can be repeated. A headline taken
// from the meeting stays.
Reply DemoCalendarRecordings::unlinkReply(const QString &transcriptUUID)
{
    {
        QMutexLocker locker(&m_mutex);
        m_links.remove(transcriptUUID);
    }
    return recordingReply(transcriptUUID);
}

Reply DemoCalendarRecordings::identifyReply(const QString &transcriptUUID)
{
    const std::optional<json> transcript = m_library->detail(transcriptUUID.toStdString());
    if (!transcript)
        return noSuchRecording();
    const std::optional<json> connections = answerBody(m_calendar->connectionsReply());
    if (!connections || !(*connections)["preferences"].value("speaker_names_enabled", false))
        return refused("speaker_name_consent_required");
    QMutexLocker locker(&m_mutex);
    const QString eventID = m_links.value(transcriptUUID);
    if (eventID.isEmpty())
        return refused("meeting_unavailable");
    const json &utterances = (*transcript)["utterances"];
    // This is also true for an empty list, so a transcript whose utterance list is empty is
    // refused as well.
    if (std::none_of(utterances.begin(), utterances.end(),
                     [](const json &utterance) { return isAutomaticLabel(utterance.value("speaker", "")); }))
        return refused("no_unedited_speakers");
    const QString jobID = QStringLiteral("demo-speaker-job-%1").arg(m_nextJob++);
    // The job keeps the event linked at this moment; linking the transcript to another one later
    // does not change it.
    m_jobs.insert(jobID, Job{transcriptUUID, eventID, m_runningPolls, json()});
    return Reply::json(200, {{"job_id", jobID.toStdString()}, {"status", "queued"}});
}

// Progress is driven by polling, not by time: with runningPolls at 2, the first two calls answer
// "running" and the third calls finish(). The outcome is kept, so the names are given out once and
// later polls repeat the same answer.
Reply DemoCalendarRecordings::jobReply(const QString &jobID)
{
    QMutexLocker locker(&m_mutex);
    const auto found = m_jobs.find(jobID);
    if (found == m_jobs.end())
        return Reply::json(404, {{"message", "No such job."}});
    if (found->runningPolls > 0) {
        --found->runningPolls;
        return Reply::json(200, {{"job_id", jobID.toStdString()}, {"status", "running"}});
    }
    if (found->outcome.is_null())
        found->outcome = finish(jobID, *found);
    return Reply::json(200, found->outcome);
}

// Runs with m_mutex held by jobReply(), so it must not call recording() or link(), which lock it
// again. The result must not be null, or the next poll would run the job once more. The transcript
// is read anew, as it may have changed since the job was stored.
json DemoCalendarRecordings::finish(const QString &jobID, const Job &job)
{
    const json failed = {{"job_id", jobID.toStdString()}, {"status", "failed"}};
    const std::optional<json> found = answerBody(m_calendar->eventReply(job.eventID));
    if (!found) {
        json outcome = failed;
        outcome["error_code"] = "meeting_unavailable";
        return outcome;
    }
    std::vector<std::string> names;
    // Declined and nameless participants are skipped, while a missing response_status does not
    // exclude anyone. An event with no participants, such as the all-day one, ends in the failure
    // below.
    for (const json &participant : (*found)["event"].value("participants", json::array())) {
        if (participant.value("response_status", "") != "declined" && !participant.value("name", "").empty())
            names.push_back(participant["name"].get<std::string>());
    }
    if (names.empty()) {
        json outcome = failed;
        outcome["error_code"] = "speaker_name_consent_or_participants_missing";
        return outcome;
    }
    const std::optional<json> transcript = m_library->detail(job.transcriptUUID.toStdString());
    if (!transcript) {
        json outcome = failed;
        outcome["error_code"] = "recording_changed_retry_identification";
        return outcome;
    }
    // Each automatic label takes the next participant's name, in the order the labels first speak.
    json utterances = (*transcript)["utterances"];
    std::map<std::string, std::string> named;
    for (json &utterance : utterances) {
        const std::string speaker = utterance.value("speaker", "");
        if (!isAutomaticLabel(speaker))
            continue;
        // C++17 evaluates the right side of the assignment first, so named.size() is still the
        // count before the new label goes in. With two names and the labels B, A, B, C speaking in
        // turn, B gets the first name, A the second, and C keeps its label because the names have
        // run out.
        if (!named.count(speaker) && named.size() < names.size())
            named[speaker] = names[named.size()];
        if (named.count(speaker))
            utterance["speaker"] = named[speaker];
    }
    // At least one name exists at this point, so an empty map means that no automatic label was
    // left, for instance after an edit while the job was waiting.
    if (named.empty()) {
        json outcome = failed;
        outcome["error_code"] = "no_additional_speakers_identified";
        return outcome;
    }
    m_library->update(job.transcriptUUID.toStdString(), [&utterances](json &row) { row["utterances"] = utterances; });
    return {{"job_id", jobID.toStdString()}, {"status", "completed"}};
}

void installCalendarRecordingRoutes(StandinServer &server, std::shared_ptr<DemoCalendarRecordings> recordings,
                                    const HandlerWrap &wrap)
{
    const auto uuidOf = [](const RecordedRequest &request) { return request.pathParams.value(QStringLiteral("id")); };
    serveWrapped(server, wrap, "GET", "/v1/calendar/recordings/{id}",
                 [recordings, uuidOf](const RecordedRequest &request) { return recordings->recordingReply(uuidOf(request)); });
    serveWrapped(server, wrap, "PUT", "/v1/calendar/recordings/{id}", [recordings, uuidOf](const RecordedRequest &request) {
        return recordings->linkReply(uuidOf(request), request);
    });
    serveWrapped(server, wrap, "DELETE", "/v1/calendar/recordings/{id}",
                 [recordings, uuidOf](const RecordedRequest &request) { return recordings->unlinkReply(uuidOf(request)); });
    serveWrapped(server, wrap, "POST", "/v1/calendar/recordings/{id}/identify-speakers",
                 [recordings, uuidOf](const RecordedRequest &request) { return recordings->identifyReply(uuidOf(request)); });
    serveWrapped(server, wrap, "GET", "/v1/calendar/jobs/{id}",
                 [recordings, uuidOf](const RecordedRequest &request) { return recordings->jobReply(uuidOf(request)); });
}

std::shared_ptr<DemoCalendarRecordings> installDemoCalendarRecordings(StandinServer &server,
                                                                      std::shared_ptr<DemoLibrary> library,
                                                                      const HandlerWrap &wrap)
{
    const auto calendar = std::make_shared<DemoCalendar>();
    calendar->addAccount(hostileCalendarAccount());
    installCalendarRoutes(server, calendar, wrap);
    auto recordings = std::make_shared<DemoCalendarRecordings>(calendar, std::move(library));
    // Linked directly and not through linkReply(), so the headline is not touched and the library
    // is not asked whether the transcript exists.
    recordings->link(QStringLiteral("demo-transcript-58"), QStringLiteral("demo-event-retro"));
    installCalendarRecordingRoutes(server, recordings, wrap);
    return recordings;
}

} // namespace quendel::standin
