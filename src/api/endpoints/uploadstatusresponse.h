/*
 * Decodes the service's answer about an upload's processing; everything but the status may be
 * missing.
 */
#pragma once

#include "api/json/jsonobject.h"

#include <QString>
#include <optional>

namespace quendel {

/// Where an uploaded recording stands; "processing_status" is required.
struct UploadStatusResponse {
    QString processingStatus;
    std::optional<QString> transcriptUuid;
    std::optional<QString> limitReason;
    std::optional<bool> recordingPreserved;

    static UploadStatusResponse decode(const JsonObject &object)
    {
        // Matched to the fields by position: swapping the two optional strings would still compile
        // but mix up their meanings.
        return {object.requiredString("processingStatus"), object.optionalString("transcriptUuid"),
                object.optionalString("limitReason"), object.optionalBool("recordingPreserved")};
    }
};

} // namespace quendel
