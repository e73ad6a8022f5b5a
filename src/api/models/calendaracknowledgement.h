#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// The answer to disconnecting a calendar account.
struct CalendarAcknowledgement {
    std::optional<QString> status;

    static CalendarAcknowledgement decode(const JsonObject &object);
};

} // namespace quendel
