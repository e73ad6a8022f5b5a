#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// One uploaded part: its number, counted from 1, and the ETag its PUT returned.
struct MultipartUploadCompletedPart {
    qint64 part = 0;
    QString etag;

    JsonObjectWriter toJson() const;
};

/// The body that finishes an upload. "parts" is always written (an empty list as []); unset optional
/// fields are left out.
struct MultipartUploadCompleteRequest {
    std::optional<QString> uploadType;
    std::optional<QString> etag;
    QList<MultipartUploadCompletedPart> parts;
    std::optional<qint64> fileSize;
    std::optional<qint64> duration;
    std::optional<QString> workspaceUUID;
    std::optional<QString> collectionUUID;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
