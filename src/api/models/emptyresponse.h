#pragma once

#include "api/json/jsonvalue.h"

namespace quendel {

/// The reply of calls whose answer carries no data: any JSON value, or an empty body, will do.
struct EmptyResponse {
    static EmptyResponse decode(const JsonValue &) { return {}; }
    static EmptyResponse fromEmptySuccessBody() { return {}; }
};

} // namespace quendel
