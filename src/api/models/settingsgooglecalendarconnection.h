#pragma once

#include "api/json/jsonobject.h"
#include "api/models/settingsgooglecalendarevent.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// One calendar of a connected Google account.
struct SettingsGoogleCalendar {
    qint64 id = 0;
    /// "" when the service sent none; such a calendar can never be selected.
    QString calendarIdHash;
    std::optional<QString> summary;
    std::optional<QString> timeZone;
    std::optional<QString> accessRole;
    bool isPrimary = false;
    bool selected = false;
    bool hidden = false;
    bool deleted = false;
    std::optional<double> lastSeenAt;

    bool operator==(const SettingsGoogleCalendar &) const = default;

    static SettingsGoogleCalendar decode(const JsonObject &object);
};

/// One connected Google account with its calendars.
struct SettingsGoogleCalendarAccount {
    qint64 id = 0;
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QString> tokenHealth;
    std::optional<QString> lastError;
    std::optional<QString> calendarListSyncStatus;
    std::optional<double> calendarListLastSyncAt;
    QList<SettingsGoogleCalendar> calendars;

    bool operator==(const SettingsGoogleCalendarAccount &) const = default;

    static SettingsGoogleCalendarAccount decode(const JsonObject &object);
};

/// The account's Google Calendar connection as the settings report it.
struct SettingsGoogleCalendarConnection {
    bool connected = false;
    qint64 count = 0;
    std::optional<double> scopeGrantedAt;
    QList<SettingsGoogleCalendarAccount> accounts;
    QList<SettingsGoogleCalendarEvent> upcomingEvents;

    /// The `calendarIdHash` of every selected calendar of every account that has one: the settings
    /// window's calendar selection.
    QSet<QString> selectedCalendarIdHashes() const;

    /// Not connected, count 0, no grant date, no accounts and no events.
    static const SettingsGoogleCalendarConnection &empty();

    bool operator==(const SettingsGoogleCalendarConnection &) const = default;

    /// Scalars never fail; a list key that is not a list of objects fails the connection.
    static SettingsGoogleCalendarConnection decode(const JsonObject &object);
};

} // namespace quendel
