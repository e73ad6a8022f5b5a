#pragma once

#include "api/json/jsonvalue.h"

#include <QLatin1String>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace quendel {

/// The fixed texts of an enumeration's cases, both ways; texts match exactly (case-sensitive).
template <typename Enum, std::size_t Count>
struct RawValueTable {
    std::array<std::pair<Enum, const char *>, Count> entries;

    QString rawValue(Enum value) const
    {
        for (const auto &[candidate, text] : entries) {
            if (candidate == value)
                return QString::fromLatin1(text);
        }
        return {};
    }

    std::optional<Enum> fromRawValue(const QString &text) const
    {
        for (const auto &[candidate, raw] : entries) {
            if (text == QLatin1String(raw))
                return candidate;
        }
        return std::nullopt;
    }

    /// Reads a JSON string holding one of the raw values; anything else fails as corrupted data.
    Enum fromJson(const JsonValue &value, const char *typeName) const
    {
        const QString text = value.requiredString();
        if (const auto result = fromRawValue(text))
            return *result;
        value.fail(QStringLiteral("Cannot initialize ") + QLatin1String(typeName)
                   + QStringLiteral(" from invalid String value ") + text);
    }
};

} // namespace quendel
