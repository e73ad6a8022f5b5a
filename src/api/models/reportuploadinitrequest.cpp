/*
 * Writes the four values that open a report upload; a size or duration left unset goes out as 0.
 */
#include "api/models/reportuploadinitrequest.h"

namespace quendel {

JsonObjectWriter ReportUploadInitRequest::toJson() const
{
    JsonObjectWriter body;
    body.set("filename", filename);
    body.set("contentType", contentType);
    body.set("fileSize", fileSize);
    body.set("duration", duration);
    return body;
}

} // namespace quendel
