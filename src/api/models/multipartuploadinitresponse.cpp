/*
 * Decodes the reply that opens an upload and provides the URL reader that the part address and
 * export replies use as well.
 */
#include "api/models/multipartuploadinitresponse.h"

namespace quendel {

std::optional<QUrl> optionalUploadUrl(const JsonObject &object, std::string_view key)
{
    const auto text = object.optionalString(key);
    if (!text)
        return std::nullopt;
    // Strict mode refuses malformed addresses, where Qt's tolerant mode would try to repair them.
    QUrl url(*text, QUrl::StrictMode);
    // An empty text counts as a failure too, unlike a missing or null value, which has already
    // returned nothing above.
    if (text->isEmpty() || !url.isValid())
        object.fail(key, QStringLiteral("Invalid URL string."));
    return url;
}

MultipartUploadInitResponse MultipartUploadInitResponse::decode(const JsonObject &object)
{
    MultipartUploadInitResponse response;
    response.uploadId = object.optionalString("uploadId");
    // The range is not checked here; multipartUploadParts throws for a part size below 1.
    response.partSize = object.optionalInt("partSize");
    response.uploadType = object.optionalString("uploadType");
    response.url = optionalUploadUrl(object, "url");
    response.method = object.optionalString("method");
    response.expiresIn = object.optionalInt("expiresIn");
    response.workspaceUUID = object.optionalString("workspaceUUID");
    response.collectionUUID = object.optionalString("collectionUUID");
    response.dataRegion = object.optionalString("dataRegion");
    return response;
}

} // namespace quendel
