/*
 * Reads the required consent page address through the optional URL reader, using the converted
 * spelling of "authorization_url".
 */
#include "api/models/calendarauthorization.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

CalendarAuthorization CalendarAuthorization::decode(const JsonObject &object)
{
    if (auto url = optionalUploadUrl(object, "authorizationUrl"))
        return {*url};
    object.failMissing("authorizationUrl");
}

} // namespace quendel
