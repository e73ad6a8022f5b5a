#pragma once

#include "api/json/jsonvalue.h"

#include <QLatin1String>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace quendel {

/// The fixed texts of an enumeration's cases, both ways; texts match exactly (case-sensitive).
template <typename Enum, std::size_t Count>
struct RawValueTable {
    std::array<std::pair<Enum, const char *>, Count> entries;

    /// Every case, in the table's order.
    QList<Enum> values() const
    {
        QList<Enum> all;
        for (const auto &entry : entries)
            all.append(entry.first);
        return all;
    }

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
