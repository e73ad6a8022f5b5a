#pragma once

#include "api/json/jsonobject.h"

#include <QUrl>

namespace quendel {

/// The presigned address that one part's bytes go to by PUT.
struct MultipartUploadPartURLResponse {
    QUrl url;

    /// Fails without a "url" text that forms a URL.
    static MultipartUploadPartURLResponse decode(const JsonObject &object);
};

} // namespace quendel
