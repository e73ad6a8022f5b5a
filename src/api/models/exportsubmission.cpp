/*
 * Writes the two export bodies: the full submission for a setup session and the shorter one for a
 * direct export, which from() derives from the full one.
 */
#include "api/models/exportsubmission.h"

namespace quendel {

JsonObjectWriter ExportSubmission::toJson() const
{
    JsonObjectWriter writer;
    writer.set("client", client);
    writer.set("transcriptUuid", transcriptUuid);
    writer.set("destination", transcriptExportDestinationRawValue(destination));
    writer.set("contentType", contentType);
    writer.set("language", language);
    writer.set("requestId", requestId);
    return writer;
}

ExportFileSubmission ExportFileSubmission::from(const ExportSubmission &submission)
{
    // Fills the members by position, so this order must match their declaration; the last three
    // are all strings and would swap without a compile error. The request id is carried over, so
    // both bodies name the same request.
    return {submission.destination, submission.contentType, submission.language, submission.requestId};
}

JsonObjectWriter ExportFileSubmission::toJson() const
{
    JsonObjectWriter writer;
    writer.set("destination", transcriptExportDestinationRawValue(destination));
    writer.set("contentType", contentType);
    writer.set("language", language);
    writer.set("requestId", requestId);
    return writer;
}

} // namespace quendel
