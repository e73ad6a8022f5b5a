#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The reply that opens an upload: how to send the bytes (one PUT to `url`, or parts of `partSize`
/// bytes) and under which id. Every field is optional; a present value of the wrong type fails the reply.
struct MultipartUploadInitResponse {
    std::optional<QString> uploadId;
    std::optional<qint64> partSize;
    std::optional<QString> uploadType;
    std::optional<QUrl> url;
    std::optional<QString> method;
    std::optional<qint64> expiresIn;
    /// Read only from "workspaceUUID" spelled exactly so.
    std::optional<QString> workspaceUUID;
    std::optional<QString> collectionUUID;
    std::optional<QString> dataRegion;

    static MultipartUploadInitResponse decode(const JsonObject &object);
};

/// A URL under `key`: absent or null gives nothing; a value that is not a text, or a text that forms no
/// URL, fails.
std::optional<QUrl> optionalUploadUrl(const JsonObject &object, std::string_view key);

} // namespace quendel
