#pragma once

#include "api/endpoints/calendarrecords.h"
#include "api/models/calendarcapturepayload.h"
#include "calendar/capture/calendarrecordingendreminder.h"
#include "core/clock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace quendel {

class APIClient;
class NotificationHub;

/// Ties the recording under way to a calendar meeting: the meeting linked to it, the meetings the
/// service lists around its start, and when it started and last stopped. While a linked, timed
/// meeting is recorded it keeps the end-of-meeting reminder scheduled for the meeting's end, and it
/// gives the calendar part of the upload. The recording view model drives it. Main thread.
class CalendarCaptureState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasEvent READ hasEvent NOTIFY eventChanged)
    Q_PROPERTY(bool isRecording READ isRecording)
public:
    /// Listens to "quendel.calendarConnectionChanged" on `hub`.
    CalendarCaptureState(std::unique_ptr<CalendarRecordingEndReminder> endReminder, Clock &clock = Clock::system(),
                         NotificationHub *hub = nullptr, QObject *parent = nullptr);

    /// The linked meeting. Every real change (any field) reschedules the reminder.
    const std::optional<CalendarEvent> &event() const { return m_event; }
    bool hasEvent() const { return m_event.has_value(); }
    void setEvent(std::optional<CalendarEvent> event);

    /// Meetings the service lists around the recording, in its order.
    const QList<CalendarEvent> &suggestions() const { return m_suggestions; }

    std::optional<QDateTime> start() const { return m_start; }
    std::optional<QDateTime> end() const { return m_end; }
    bool isRecording() const { return m_isRecording; }
    CalendarRecordingEndReminder &endReminder() { return *m_endReminder; }

    /// A segment started (a start, a resume, a pause that failed): keeps the first start, clears
    /// the end, schedules the reminder and looks up suggestions with `client`.
    void recordingStarted(APIClient *client);
    /// A segment ended (a pause, a failed resume, the finish before sending): cancels the
    /// reminder, keeps the first end and looks up suggestions with `client`.
    void recordingStopped(APIClient *client);
    /// Forgets the meeting, the suggestions, the times and the client.
    void reset();

    /// The linked meeting's id and the recording's start and end in whole seconds since 1970.
    CalendarCapturePayload payload() const;

Q_SIGNALS:
    void eventChanged();
    void suggestionsChanged();

private:
    void rescheduleEndReminder();
    void refreshSuggestions(APIClient *client);
    void setSuggestions(QList<CalendarEvent> suggestions);
    static QCoro::Task<void> lookUpSuggestions(QPointer<CalendarCaptureState> self, QPointer<APIClient> client,
                                               QDateTime start, std::optional<QDateTime> end);
    static QCoro::Task<bool> remindersAllowed(QPointer<APIClient> client);

    std::unique_ptr<CalendarRecordingEndReminder> m_endReminder;
    Clock &m_clock;
    std::optional<CalendarEvent> m_event;
    QList<CalendarEvent> m_suggestions;
    std::optional<QDateTime> m_start;
    std::optional<QDateTime> m_end;
    bool m_isRecording = false;
    /// The client of the latest start; never kept alive by this state.
    QPointer<APIClient> m_client;
};

} // namespace quendel
