#pragma once

#include "api/endpoints/calendarrecords.h"
#include "api/models/calendarcapturepayload.h"
#include "core/clock.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <optional>

namespace quendel {

class APIClient;

/// The calendar meeting linked to the current recording and when the recording ran: what the
/// recording upload sends as its calendar fields. Main thread.
class CalendarCaptureState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY changed)
public:
    explicit CalendarCaptureState(Clock &clock = Clock::system(), QObject *parent = nullptr);

    /// The linked meeting.
    const std::optional<CalendarEvent> &event() const { return m_event; }
    void setEvent(std::optional<CalendarEvent> event);

    bool isRecording() const { return m_isRecording; }

    /// Keeps the start (now, unless one is kept), clears the end, and marks the state recording.
    void recordingStarted(APIClient *client);
    /// Marks the state not recording and fixes the end (now, unless one is set).
    void recordingStopped();
    /// Forgets everything: event, times, client.
    void reset();

    /// The linked event's id and the recording's start and end in whole seconds since 1970.
    CalendarCapturePayload payload() const;

Q_SIGNALS:
    /// The linked event, the times or the recording flag changed.
    void changed();
    /// The linked event was replaced; `previous` is the one before.
    void eventChanged(const std::optional<quendel::CalendarEvent> &previous);

private:
    Clock &m_clock;
    std::optional<CalendarEvent> m_event;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    bool m_isRecording = false;
    QPointer<APIClient> m_client;
};

} // namespace quendel
