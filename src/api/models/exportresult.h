#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace quendel {

/// The state of an export job. Every member is optional, so any JSON object decodes.
struct ExportResult {
    /// "complete", "failed", or another word while the job runs.
    std::optional<QString> status;
    /// The created document, or the file to download.
    std::optional<QUrl> url;
    std::optional<QString> fileName;
    /// "email" when the export was sent by e-mail.
    std::optional<QString> delivery;
    /// The failure reason code of a failed job.
    std::optional<QString> description;

    /// A job the service reports as failed, whatever the reply's HTTP status; on a job poll such a
    /// reply is the request's result, not an error.
    bool isFailedJob(int /*httpStatus*/) const { return status == QStringLiteral("failed"); }

    static ExportResult decode(const JsonObject &object);
};

} // namespace quendel
