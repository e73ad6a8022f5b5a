/*
 * Reads the state of an export job from fields that may each be absent.
 */
#include "api/models/exportresult.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

ExportResult ExportResult::decode(const JsonObject &object)
{
    ExportResult result;
    result.status = object.optionalString("status");
    // An absent or null address stays unset, while a present one goes through the strict URL
    // parsing shared with the upload replies.
    result.url = optionalUploadUrl(object, "url");
    result.fileName = object.optionalString("fileName");
    result.delivery = object.optionalString("delivery");
    result.description = object.optionalString("description");
    return result;
}

} // namespace quendel
