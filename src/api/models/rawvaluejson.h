#pragma once

#include "api/json/jsonvalue.h"
#include "api/models/rawvaluetable.h"

namespace quendel {

/// Reads an enumeration from a JSON string holding one of `table`'s raw values; any other value fails
/// as data the enumeration cannot hold.
template <typename Enum, std::size_t Count>
Enum decodeRawValue(const RawValueTable<Enum, Count> &table, const JsonValue &value, const char *typeName)
{
    const QString text = value.requiredString();
    if (const auto decoded = table.fromRawValue(text))
        return *decoded;
    value.fail(QStringLiteral("Cannot initialize %1 from invalid String value %2").arg(QLatin1String(typeName), text));
}

} // namespace quendel
