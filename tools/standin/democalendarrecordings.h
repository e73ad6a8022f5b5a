#pragma once

#include "standin/democalendar.h"
#include "standin/demolibrary.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

namespace quendel::standin {

/// The meetings the demo library's transcripts are linked to, kept per transcript, and the
/// speaker-identification jobs: a job runs for `runningPolls` polls, then names the transcript's
/// automatically labelled speakers ("Speaker A" …) after the linked meeting's participants who did
/// not decline, in order, and completes. Linking renames the transcript after the meeting while
/// the calendar's event-title preference is on. Thread-safe.
class DemoCalendarRecordings {
public:
    DemoCalendarRecordings(std::shared_ptr<DemoCalendar> calendar, std::shared_ptr<DemoLibrary> library,
                           int runningPolls = 3);

    /// Links the transcript `transcriptUUID` to the calendar event `eventID`, as the demo starts.
    void link(const QString &transcriptUUID, const QString &eventID);

    /// GET calendar/recordings/{uuid}
    Reply recordingReply(const QString &transcriptUUID) const;
    /// PUT calendar/recordings/{uuid} {"calendar_event_id"}
    Reply linkReply(const QString &transcriptUUID, const RecordedRequest &request);
    /// DELETE calendar/recordings/{uuid}
    Reply unlinkReply(const QString &transcriptUUID);
    /// POST calendar/recordings/{uuid}/identify-speakers
    Reply identifyReply(const QString &transcriptUUID);
    /// GET calendar/jobs/{id}
    Reply jobReply(const QString &jobID);

private:
    struct Job {
        QString transcriptUUID;
        QString eventID;
        int runningPolls;
        nlohmann::json outcome;
    };

    /// The link of `transcriptUUID` as the service answers it; none for an unknown transcript.
    std::optional<nlohmann::json> recording(const QString &transcriptUUID) const;
    /// Names the speakers of `job`'s transcript and answers the job's end.
    nlohmann::json finish(const QString &jobID, const Job &job);

    std::shared_ptr<DemoCalendar> m_calendar;
    std::shared_ptr<DemoLibrary> m_library;
    int m_runningPolls;
    mutable QMutex m_mutex;
    QHash<QString, QString> m_links;
    QHash<QString, Job> m_jobs;
    int m_nextJob = 1;
};

/// Serves `recordings` on `server`, each handler passed through `wrap` when given.
void installCalendarRecordingRoutes(StandinServer &server, std::shared_ptr<DemoCalendarRecordings> recordings,
                                    const HandlerWrap &wrap = {});

/// The demo calendar (`DemoCalendar`) of `library`, its "Sprint retrospective" linked to the
/// transcript "demo-transcript-58" of the same name, served on `server` with the recording links.
std::shared_ptr<DemoCalendarRecordings> installDemoCalendarRecordings(StandinServer &server,
                                                                      std::shared_ptr<DemoLibrary> library,
                                                                      const HandlerWrap &wrap = {});

} // namespace quendel::standin
