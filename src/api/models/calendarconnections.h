#pragma once

#include "api/models/calendarpreferences.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One connected calendar account; `id` is what disconnecting it takes.
struct CalendarAccount {
    qint64 id = 0;
    std::optional<QString> email;
    std::optional<QString> displayName;
    /// The state word of the account's authorization ("active" when healthy).
    std::optional<QString> tokenHealth;

    bool operator==(const CalendarAccount &) const = default;

    static CalendarAccount decode(const JsonObject &object);
};

/// The user's connected calendar accounts and calendar preferences.
struct CalendarConnections {
    QList<CalendarAccount> accounts;
    CalendarPreferences preferences;

    static CalendarConnections decode(const JsonObject &object);
};

} // namespace quendel
