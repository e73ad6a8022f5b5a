#include "api/models/jobidreading.h"

#include "api/json/lenientdecoding.h"

#include <array>
#include <string_view>

namespace quendel {

std::optional<QString> decodeJobId(const JsonObject &object)
{
    // Under snake_case conversion only "jobId" can match, and it takes both wire spellings; the
    // first key matters to a reader without conversion.
    constexpr std::array<std::string_view, 2> keys{"job_id", "jobId"};
    for (std::string_view key : keys) {
        if (auto text = object.tolerantString(key))
            return text;
    }
    for (std::string_view key : keys) {
        if (const auto integer = object.tolerantInt(key))
            return QString::number(*integer);
    }
    for (std::string_view key : keys) {
        // The first number decides, even when it is out of range.
        if (const auto value = object.value(key); value && value->isNumber()) {
            const auto integer = decodeLenientInt(*value);
            return integer ? std::optional<QString>(QString::number(*integer)) : std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace quendel
