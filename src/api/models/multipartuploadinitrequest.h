#pragma once

#include "api/json/jsonobjectwriter.h"
#include "api/models/calendarcapturepayload.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// The body that opens a recording upload. Unset optional fields are left out.
struct MultipartUploadInitRequest {
    std::optional<QString> calendarEventId;
    /// Whole seconds since 1970.
    std::optional<qint64> recordedStartAt;
    std::optional<qint64> recordedEndAt;
    QString filename;
    /// A MIME type.
    QString contentType;
    qint64 fileSize = 0;
    /// Whole seconds.
    qint64 duration = 0;
    std::optional<QString> workspaceUUID;
    std::optional<QString> collectionUUID;

    /// Copies the three calendar fields from the recording's payload; no payload clears them.
    void applyCalendarCapture(const std::optional<CalendarCapturePayload> &payload);

    JsonObjectWriter toJson() const;
};

} // namespace quendel
