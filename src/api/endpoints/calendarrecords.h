#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The records the calendar endpoints exchange with the service. Every field has a strict kind: a
// required field that is missing or null, or any field of the wrong kind, fails the record.

namespace quendel {

/// One attendee of an event.
struct CalendarParticipant {
    QString name;
    std::optional<QString> responseStatus;
    bool isSelf = false;

    bool operator==(const CalendarParticipant &) const = default;
    static CalendarParticipant decode(const JsonObject &object);
};

/// One calendar event; times are seconds since 1970.
struct CalendarEvent {
    QString id;
    QString title;
    std::optional<double> startAt;
    std::optional<double> endAt;
    bool allDay = false;
    std::optional<QString> startDate;
    std::optional<QString> accountEmail;
    std::optional<QString> location;
    std::optional<QUrl> meetingUrl;
    std::optional<QUrl> calendarUrl;
    bool eligibleForReminder = false;
    std::optional<bool> isSolo;
    QList<CalendarParticipant> participants;

    bool operator==(const CalendarEvent &) const = default;
    static CalendarEvent decode(const JsonObject &object);
};

/// One page of events and the offset of the next page, when there is one.
struct CalendarEventsResponse {
    QList<CalendarEvent> events;
    std::optional<qint64> nextOffset;

    static CalendarEventsResponse decode(const JsonObject &object);
};

/// A recording linked to an event.
struct CalendarLinkedRecording {
    QString uuid;
    std::optional<QString> title;
    std::optional<QString> workspaceUuid;

    static CalendarLinkedRecording decode(const JsonObject &object);
};

/// One event with the recordings linked to it (absent differs from an empty list).
struct CalendarEventResponse {
    CalendarEvent event;
    std::optional<QList<CalendarLinkedRecording>> recordings;

    static CalendarEventResponse decode(const JsonObject &object);
};

/// One connected calendar account; `id` is what a disconnect takes.
struct CalendarAccount {
    qint64 id = 0;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> tokenHealth;

    static CalendarAccount decode(const JsonObject &object);
};

/// The user's calendar preferences; decoded from answers and sent as the update body.
struct CalendarPreferences {
    bool remindersEnabled = false;
    bool speakerNamesEnabled = false;
    /// Not set leaves the key out of the body.
    std::optional<bool> eventTitleEnabled;

    bool operator==(const CalendarPreferences &) const = default;
    JsonObjectWriter toJson() const;
    static CalendarPreferences decode(const JsonObject &object);
};

/// The connected accounts and the preferences.
struct CalendarConnections {
    QList<CalendarAccount> accounts;
    CalendarPreferences preferences;

    static CalendarConnections decode(const JsonObject &object);
};

/// The provider's consent page to open for a new connection.
struct CalendarAuthorization {
    QUrl authorizationUrl;

    static CalendarAuthorization decode(const JsonObject &object);
};

/// The answer of a disconnect.
struct CalendarAcknowledgement {
    std::optional<QString> status;

    static CalendarAcknowledgement decode(const JsonObject &object);
};

/// The meeting a recording is linked to.
struct CalendarMeetingLink {
    std::optional<QString> id;
    QString title;
    std::optional<double> startAt;
    std::optional<double> endAt;

    static CalendarMeetingLink decode(const JsonObject &object);
};

/// A recording's link to a meeting.
struct CalendarRecordingResponse {
    std::optional<CalendarMeetingLink> meeting;
    bool canEdit = false;
    std::optional<double> recordedStartAt;
    std::optional<double> recordedEndAt;
    std::optional<QString> renamedTitle;

    static CalendarRecordingResponse decode(const JsonObject &object);
};

/// A speaker-identification job.
struct CalendarJob {
    QString jobId;
    QString status;
    std::optional<QString> errorCode;

    static CalendarJob decode(const JsonObject &object);
};

} // namespace quendel
