#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <string_view>

namespace quendel {

/// A list of records under `key`: absent or null gives the empty list; a value that is not a list, or an
/// element that is not an object (null included), fails.
template <typename Record>
QList<Record> decodeRecordList(const JsonObject &object, std::string_view key)
{
    const auto array = object.optionalArray(key);
    if (!array)
        return {};
    return array->map([](const JsonValue &element) { return Record::decode(element.requiredObject()); });
}

} // namespace quendel
