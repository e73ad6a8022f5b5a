#pragma once

#include "api/endpoints/calendarrecords.h"
#include "standin/reply.h"

#include <QList>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace quendel::test {

/// A page of `count` half-hour events named `prefix`-N from `first`, an hour apart from `start`
/// (seconds since 1970), titled "Meeting " and their id, with `next` as its next offset.
inline standin::Reply eventPage(const std::string &prefix, int first, int count, std::optional<int> next,
                                qint64 start = 1'700'000'000)
{
    nlohmann::json events = nlohmann::json::array();
    for (int index = first; index < first + count; ++index) {
        const std::string id = prefix + "-" + std::to_string(index);
        const qint64 at = start + index * 3600;
        events.push_back({{"id", id}, {"title", "Meeting " + id}, {"start_at", at}, {"end_at", at + 1800}, {"all_day", false},
                          {"eligible_for_reminder", true}, {"participants", nlohmann::json::array()}});
    }
    nlohmann::json body = {{"events", events}};
    if (next)
        body["next_offset"] = *next;
    return standin::Reply::json(200, body);
}

/// The ids of `events`, in order.
inline QStringList eventIds(const QList<CalendarEvent> &events)
{
    QStringList ids;
    for (const CalendarEvent &event : events)
        ids << event.id;
    return ids;
}

} // namespace quendel::test
