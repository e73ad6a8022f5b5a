#include "recording/flow/calendarcapturestate.h"

#include "api/apiclient.h"

namespace quendel {

CalendarCaptureState::CalendarCaptureState(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void CalendarCaptureState::setEvent(std::optional<CalendarEvent> event)
{
    std::optional<CalendarEvent> previous = std::exchange(m_event, std::move(event));
    Q_EMIT eventChanged(previous);
    Q_EMIT changed();
}

void CalendarCaptureState::recordingStarted(APIClient *client)
{
    m_client = client;
    if (!m_start)
        m_start = m_clock.now();
    m_end.reset();
    m_isRecording = true;
    Q_EMIT changed();
}

void CalendarCaptureState::recordingStopped()
{
    m_isRecording = false;
    if (!m_end)
        m_end = m_clock.now();
    Q_EMIT changed();
}

void CalendarCaptureState::reset()
{
    m_isRecording = false;
    m_start.reset();
    m_end.reset();
    m_client.clear();
    if (m_event)
        setEvent(std::nullopt);
    else
        Q_EMIT changed();
}

CalendarCapturePayload CalendarCaptureState::payload() const
{
    CalendarCapturePayload payload;
    if (m_event)
        payload.calendarEventId = m_event->id;
    if (m_start)
        payload.recordedStartAt = m_start->toSecsSinceEpoch();
    if (m_end)
        payload.recordedEndAt = m_end->toSecsSinceEpoch();
    return payload;
}

} // namespace quendel
