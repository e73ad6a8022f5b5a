#pragma once

#include "standin/demolibrary.h"
#include "standin/standinserver.h"

#include <QDateTime>
#include <QMutex>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>

namespace quendel::standin {

/// The demo calendar, laid out around the stand-in's own clock when it starts: a meeting happening
/// now that ends `currentMeetingLeft` later, two more later today, two tomorrow, one all-day
/// tomorrow and two in the past week. It keeps one connected account and the preferences as
/// state, filters events by period and window, and pages them with "next_offset". Thread-safe.
class DemoCalendar {
public:
    static constexpr int pageSize = 5;

    explicit DemoCalendar(DemoLibrary::Now now = [] { return QDateTime::currentDateTimeUtc(); },
                          std::chrono::seconds currentMeetingLeft = std::chrono::minutes(5));

    /// GET calendar/events: "period" upcoming (not ended, by start) or past (ended, latest
    /// first); with "start_at" and "end_at", only timed meetings overlapping that window.
    Reply eventsReply(const RecordedRequest &request) const;
    /// GET calendar/events/{id}: the event and its linked recordings.
    Reply eventReply(const QString &id) const;
    Reply connectionsReply() const;
    /// PUT calendar/preferences: stores the three switches and answers them.
    Reply preferencesReply(const RecordedRequest &request);
    /// DELETE calendar/connections/{id}.
    Reply disconnectReply(const QString &id);

    /// The meeting happening now.
    nlohmann::json currentMeeting() const;
    /// Moves the end of the meeting happening now, as a meeting that runs over is moved.
    void moveCurrentMeetingEnd(const QDateTime &end);
    /// Connects one more account (replacing one with the same "id").
    void addAccount(const nlohmann::json &account);

private:
    nlohmann::json connections() const;

    mutable QMutex m_mutex;
    DemoLibrary::Now m_now;
    nlohmann::json m_events;
    nlohmann::json m_accounts;
    nlohmann::json m_preferences;
};

/// Serves `calendar` on `server`, with its connection routes, each handler passed through `wrap` when given.
void installCalendarRoutes(StandinServer &server, std::shared_ptr<DemoCalendar> calendar, const HandlerWrap &wrap = {});

} // namespace quendel::standin
