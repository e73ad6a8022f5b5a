#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"

#include <optional>

namespace quendel {

/// The user's calendar preferences: read from the connections and the preferences update, and sent
/// as the body of that update.
struct CalendarPreferences {
    bool remindersEnabled = false;
    bool speakerNamesEnabled = false;
    /// Three states: on, off, not set. Not set leaves the key out of the body (never null).
    std::optional<bool> eventTitleEnabled;

    bool operator==(const CalendarPreferences &) const = default;

    static CalendarPreferences decode(const JsonObject &object);
    JsonObjectWriter toJson() const;
};

} // namespace quendel
