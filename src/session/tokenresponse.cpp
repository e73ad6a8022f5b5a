#include "session/tokenresponse.h"

#include "api/json/jsonobject.h"

namespace quendel {

TokenResponse TokenResponse::decode(const JsonObject &object)
{
    TokenResponse response;
    response.accessToken = object.requiredString("accessToken");
    response.expiresIn = object.requiredInt("expiresIn");
    response.refreshToken = object.optionalString("refreshToken");
    response.searchKey = object.optionalString("searchKey");
    return response;
}

} // namespace quendel
