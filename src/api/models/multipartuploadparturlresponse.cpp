/*
 * Decodes a reply whose address is mandatory: the shared optional reader runs first, and an absent
 * or null value is then reported as missing.
 */
#include "api/models/multipartuploadparturlresponse.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

MultipartUploadPartURLResponse MultipartUploadPartURLResponse::decode(const JsonObject &object)
{
    if (auto url = optionalUploadUrl(object, "url"))
        return {*url};
    object.failMissing("url");
}

} // namespace quendel
