#pragma once

#include "api/json/jsonvalue.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The places a transcript can be exported to.
enum class TranscriptExportDestination { GoogleDocs, Notion, Docx, Pdf, Markdown, Email };

/// GoogleDocs, Notion, Docx, Pdf, Markdown, Email, in this order.
const QList<TranscriptExportDestination> &allTranscriptExportDestinations();
/// "google_docs", "notion", "docx", "pdf", "markdown" or "email"; also the destination's identifier.
QString transcriptExportDestinationRawValue(TranscriptExportDestination destination);
/// The destination with exactly this raw value (case-sensitive), else nothing.
std::optional<TranscriptExportDestination> transcriptExportDestinationFromRawValue(const QString &text);
/// Reads a JSON string holding a raw value; anything else fails.
TranscriptExportDestination transcriptExportDestinationFromJson(const JsonValue &value);
/// The display title; only the e-mail title is translated, the others are product names.
QString transcriptExportDestinationTitle(TranscriptExportDestination destination);

} // namespace quendel
