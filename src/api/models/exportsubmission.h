#pragma once

#include "api/json/jsonobjectwriter.h"
#include "api/models/transcriptexportdestination.h"

#include <QString>

namespace quendel {

/// What one export asks for; the body of a setup session. Every member is always sent.
struct ExportSubmission {
    QString client;
    QString transcriptUuid;
    TranscriptExportDestination destination = TranscriptExportDestination::Docx;
    QString contentType;
    QString language;
    /// A random UUID made once when the export starts, kept when it is resumed.
    QString requestId;

    bool operator==(const ExportSubmission &) const = default;

    JsonObjectWriter toJson() const;
};

/// The body of a direct export: the submission without the client and the transcript, which travels
/// in the path.
struct ExportFileSubmission {
    TranscriptExportDestination destination = TranscriptExportDestination::Docx;
    QString contentType;
    QString language;
    QString requestId;

    static ExportFileSubmission from(const ExportSubmission &submission);
    JsonObjectWriter toJson() const;
};

} // namespace quendel
