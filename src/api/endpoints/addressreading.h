#pragma once

#include "api/json/jsonobject.h"

#include <QUrl>
#include <optional>
#include <string_view>

namespace quendel {

/// An address field read strictly: none for an absent key or null; a value that is not a
/// non-empty, valid, absolute address fails the record.
std::optional<QUrl> optionalAddress(const JsonObject &object, std::string_view key);

/// Like `optionalAddress`, and an absent key or null fails the record too.
QUrl requiredAddress(const JsonObject &object, std::string_view key);

} // namespace quendel
