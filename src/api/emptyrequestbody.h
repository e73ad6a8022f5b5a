#pragma once

#include "api/json/jsonobjectwriter.h"

namespace quendel {

/// A request body without fields: sent as the empty JSON object "{}".
struct EmptyRequestBody {
    JsonObjectWriter toJson() const { return JsonObjectWriter(); }
};

} // namespace quendel
