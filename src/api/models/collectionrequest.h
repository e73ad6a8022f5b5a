#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <optional>

namespace quendel {

/// The body that creates or edits a collection; unset fields are left out.
struct CollectionRequest {
    std::optional<QString> name;
    std::optional<QString> icon;
    std::optional<QString> color;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
