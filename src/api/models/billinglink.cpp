/*
 * Reads the required "url" member through the optional reader and fails when that yields nothing.
 */
#include "api/models/billinglink.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

BillingLink BillingLink::decode(const JsonObject &object)
{
    if (auto url = optionalUploadUrl(object, "url"))
        return {*url};
    object.failMissing("url");
}

} // namespace quendel
