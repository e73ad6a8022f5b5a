/*
 * Decodes the health check answer, which must contain a result text.
 */
#include "api/models/healthcheckresponse.h"

namespace quendel {

HealthcheckResponse HealthcheckResponse::decode(const JsonObject &object)
{
    return {object.requiredString("result")};
}

} // namespace quendel
