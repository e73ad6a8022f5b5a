#pragma once

#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <QtGlobal>

namespace quendel {

/// The body that opens a bug-report upload; every field is always written.
struct ReportUploadInitRequest {
    QString filename;
    /// A MIME type.
    QString contentType;
    qint64 fileSize = 0;
    /// Whole seconds.
    qint64 duration = 0;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
