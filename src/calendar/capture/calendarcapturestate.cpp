/*
 * Keeps a recording's linked meeting, suggestions and times in step as its segments start and
 * stop. Changes of the meeting, a segment's start and the connection notice all go through
 * rescheduleEndReminder, which decides afresh from the current fields whether to schedule or
 * cancel. Suggestions are looked up only when no meeting is linked, by a coroutine that checks on
 * its return that the same recording is still current. The first start lasts until reset, so the
 * payload spans pauses as well.
 */
#include "calendar/capture/calendarcapturestate.h"

#include "api/apiclient.h"
#include "api/endpoints/calendarendpoints.h"
#include "core/notificationhub.h"

namespace quendel {

namespace {

// Keeps the fraction: 90500 ms gives 90.5. payload passes the value through wholeSeconds, while
// the lookup sends it as it is.
double secondsOf(const QDateTime &moment)
{
    return double(moment.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

CalendarCaptureState::CalendarCaptureState(std::unique_ptr<CalendarRecordingEndReminder> endReminder, Clock &clock,
                                           NotificationHub *hub, QObject *parent)
    : QObject(parent)
    , m_endReminder(std::move(endReminder))
    , m_clock(clock)
{
    // Queued, so a post never reschedules inside the code that posts.
    connect(hub ? hub : &NotificationHub::instance(), &NotificationHub::notified, this,
            [this](const QString &name) {
                if (name == Notifications::calendarConnectionChanged)
                    rescheduleEndReminder();
            },
            Qt::QueuedConnection);
}

void CalendarCaptureState::setEvent(std::optional<CalendarEvent> event)
{
    if (m_event == event)
        return;
    m_event = std::move(event);
    // Done before the signal, so listeners find the reminder already matching the new meeting.
    rescheduleEndReminder();
    Q_EMIT eventChanged();
}

void CalendarCaptureState::setSuggestions(QList<CalendarEvent> suggestions)
{
    if (m_suggestions == suggestions)
        return;
    m_suggestions = std::move(suggestions);
    Q_EMIT suggestionsChanged();
}

void CalendarCaptureState::rescheduleEndReminder()
{
    APIClient *client = m_client.data();
    // An all-day meeting or one without an end has no moment to remind at. If any condition fails,
    // a reminder scheduled earlier is cancelled below.
    if (m_isRecording && client && m_event && !m_event->allDay && m_event->endAt) {
        // The gate holds the client weakly, so a pending reminder neither keeps it alive nor uses
        // it once it is gone.
        const QPointer<APIClient> gateClient(client);
        m_endReminder->schedule(m_event->id, m_event->title, [gateClient]() { return remindersAllowed(gateClient); },
                                *m_event->endAt);
        return;
    }
    m_endReminder->cancel();
}

QCoro::Task<bool> CalendarCaptureState::remindersAllowed(QPointer<APIClient> client)
{
    if (!client)
        co_return false;
    try {
        auto fetching = fetchCalendarConnections(*client);
        const CalendarConnections connections = co_await std::move(fetching);
        // Needs both a connected account and the preference; a failed request counts as no.
        co_return !connections.accounts.isEmpty() && connections.preferences.remindersEnabled;
    } catch (...) {
        co_return false;
    }
}

void CalendarCaptureState::recordingStarted(APIClient *client)
{
    m_client = client;
    // Start at 10:00, pause at 10:20, resume at 10:30: the start stays 10:00 and the end is
    // cleared until the next stop.
    if (!m_start)
        m_start = m_clock.now();
    m_end.reset();
    m_isRecording = true;
    // Comes after the client and the flag are set, because it reads both.
    rescheduleEndReminder();
    refreshSuggestions(client);
}

void CalendarCaptureState::recordingStopped(APIClient *client)
{
    m_isRecording = false;
    m_endReminder->cancel();
    // Finishing at 10:25 after a pause at 10:20 keeps 10:20, when recording really ended.
    if (!m_end)
        m_end = m_clock.now();
    refreshSuggestions(client);
}

void CalendarCaptureState::reset()
{
    // Cleared before setEvent, whose rescheduling would otherwise still see a running recording.
    m_isRecording = false;
    m_endReminder->cancel();
    setEvent(std::nullopt);
    setSuggestions({});
    // Without a start, a lookup still under way no longer matches and its answer is dropped.
    m_start.reset();
    m_end.reset();
    m_client.clear();
}

void CalendarCaptureState::refreshSuggestions(APIClient *client)
{
    if (m_event || !client || !m_start)
        return;
    lookUpSuggestions(QPointer<CalendarCaptureState>(this), QPointer<APIClient>(client), *m_start, m_end);
}

QCoro::Task<void> CalendarCaptureState::lookUpSuggestions(QPointer<CalendarCaptureState> self, QPointer<APIClient> client,
                                                          QDateTime start, std::optional<QDateTime> end)
{
    std::optional<QList<CalendarEvent>> events;
    try {
        auto fetching = fetchCalendarEvents(*client, QStringLiteral("upcoming"), 0, secondsOf(start),
                                            end ? std::optional<double>(secondsOf(*end)) : std::nullopt);
        events = (co_await std::move(fetching)).events;
    } catch (...) {
    }
    // Only the answer for the recording that asked counts: a reset or a new start drops it.
    if (!self || self->m_start != start)
        co_return;
    // A failed lookup arrives here without events and empties the list, so earlier suggestions
    // don't linger.
    self->setSuggestions(events.value_or(QList<CalendarEvent>{}));
}

CalendarCapturePayload CalendarCaptureState::payload() const
{
    // Values that are not set leave their payload fields untouched.
    CalendarCapturePayload payload;
    if (m_event)
        payload.calendarEventId = m_event->id;
    if (m_start)
        payload.recordedStartAt = wholeSeconds(secondsOf(*m_start));
    if (m_end)
        payload.recordedEndAt = wholeSeconds(secondsOf(*m_end));
    return payload;
}

} // namespace quendel
