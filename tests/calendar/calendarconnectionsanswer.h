#pragma once

#include <nlohmann/json.hpp>

namespace quendel::test {

/// The body of a GET calendar/connections answer with `accounts` and fixed preferences.
inline nlohmann::json calendarConnectionsAnswer(nlohmann::json accounts)
{
    return {{"accounts", std::move(accounts)},
            {"preferences", {{"reminders_enabled", true}, {"speaker_names_enabled", false}}}};
}

} // namespace quendel::test
