/*
 * Translates the export records to and from JSON. Outgoing records write their fields through a
 * JsonObjectWriter, and incoming ones are built from a JsonObject, where required getters guard
 * the fields a record cannot do without and optional getters leave the rest empty.
 * ExportSubmission goes both ways, and ExportFileSubmission is cut down from it for a direct
 * export.
 */
#include "api/endpoints/exportrecords.h"

#include "api/endpoints/addressreading.h"
#include "api/json/jsonarray.h"

namespace quendel {

// Writes the same six keys that decode requires, so a kept submission can be read back; a key
// renamed here has to be renamed there.
JsonObjectWriter ExportSubmission::toJson() const
{
    JsonObjectWriter writer;
    writer.set("client", client)
        .set("transcriptUuid", transcriptUuid)
        .set("destination", transcriptExportDestinationRawValue(destination))
        .set("contentType", contentType)
        .set("language", language)
        .set("requestId", requestId);
    return writer;
}

ExportSubmission ExportSubmission::decode(const JsonObject &object)
{
    ExportSubmission submission;
    submission.client = object.requiredString("client");
    submission.transcriptUuid = object.requiredString("transcriptUuid");
    const std::optional<JsonValue> destination = object.value("destination");
    // The optional is dereferenced right after this check, so the code relies on failMissing not
    // returning.
    if (!destination)
        object.failMissing("destination");
    submission.destination = transcriptExportDestinationFromJson(*destination);
    submission.contentType = object.requiredString("contentType");
    submission.language = object.requiredString("language");
    submission.requestId = object.requiredString("requestId");
    return submission;
}

ExportFileSubmission ExportFileSubmission::from(const ExportSubmission &submission)
{
    // Filled by position: the last three members are all strings, so a swapped order would still
    // compile and send the wrong values.
    return {submission.destination, submission.contentType, submission.language, submission.requestId};
}

JsonObjectWriter ExportFileSubmission::toJson() const
{
    JsonObjectWriter writer;
    writer.set("destination", transcriptExportDestinationRawValue(destination))
        .set("contentType", contentType)
        .set("language", language)
        .set("requestId", requestId);
    return writer;
}

ExportSetupState ExportSetupState::decode(const JsonObject &object)
{
    return {object.requiredString("id"), object.requiredString("status"), optionalAddress(object, "setupUrl"),
            object.optionalString("jobId"), object.optionalString("description")};
}

ExportCreated ExportCreated::decode(const JsonObject &object)
{
    return {object.requiredString("jobId")};
}

bool ExportResult::isFailedJob(int) const
{
    // The HTTP status plays no part. An absent status compares unequal and so is no failed job,
    // and the match is case-sensitive: "failed" counts, "Failed" does not.
    return status == QLatin1String("failed");
}

ExportResult ExportResult::decode(const JsonObject &object)
{
    return {object.optionalString("status"), optionalAddress(object, "url"), object.optionalString("fileName"),
            object.optionalString("delivery"), object.optionalString("description")};
}

ExportConnection ExportConnection::decode(const JsonObject &object)
{
    return {object.requiredString("provider"), object.requiredBool("connected"), object.optionalString("account"),
            object.optionalString("targetName")};
}

ExportConnections ExportConnections::decode(const JsonObject &object)
{
    return {object.requiredArray("connections").map(
        [](const JsonValue &element) { return ExportConnection::decode(element.requiredObject()); })};
}

} // namespace quendel
