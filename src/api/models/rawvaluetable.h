#pragma once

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
};

} // namespace quendel
