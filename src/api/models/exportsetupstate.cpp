/*
 * Decodes a browser setup session, which must carry an id and a status.
 */
#include "api/models/exportsetupstate.h"

#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

ExportSetupState ExportSetupState::decode(const JsonObject &object)
{
    ExportSetupState state;
    state.id = object.requiredString("id");
    state.status = object.requiredString("status");
    // An empty or malformed address fails the whole state, while an absent or null one leaves the
    // field unset.
    state.setupUrl = optionalUploadUrl(object, "setupUrl");
    state.jobId = object.optionalString("jobId");
    state.description = object.optionalString("description");
    return state;
}

} // namespace quendel
