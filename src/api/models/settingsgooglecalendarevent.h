#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// One participant of an upcoming event in the Google Calendar part of the settings.
struct SettingsGoogleCalendarParticipant {
    QString label;
    QString email;
    QString displayName;
    std::optional<QString> responseStatus;
    bool optional = false;
    /// Read from "self" only.
    bool isSelf = false;
    bool organizer = false;
    qint64 additionalGuests = 0;

    /// "email-label-displayName": participants are not sent with an identifier of their own.
    QString id() const;

    bool operator==(const SettingsGoogleCalendarParticipant &) const = default;

    static SettingsGoogleCalendarParticipant decode(const JsonObject &object);
};

/// One upcoming event of the connected Google calendars, as the settings report it.
struct SettingsGoogleCalendarEvent {
    qint64 id = 0;
    std::optional<QString> summary;
    std::optional<QString> location;
    std::optional<QUrl> htmlLink;
    std::optional<QUrl> meetUrl;
    /// Seconds since 1970 (UTC).
    std::optional<double> startAt;
    std::optional<double> endAt;
    /// The service's texts, unparsed.
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    bool allDay = false;
    std::optional<QString> calendarSummary;
    std::optional<QString> displayTime;
    qint64 participantCount = 0;
    qint64 participantMoreCount = 0;
    QList<SettingsGoogleCalendarParticipant> participants;

    bool operator==(const SettingsGoogleCalendarEvent &) const = default;

    /// Scalars never fail; "participants" that is not a list of objects fails the event.
    static SettingsGoogleCalendarEvent decode(const JsonObject &object);
};

} // namespace quendel
