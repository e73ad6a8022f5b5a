/*
 * Maps export destinations to their raw values and display titles. One constant table serves the
 * listing, both raw value lookups and the JSON reading, so these cannot disagree. Titles come from
 * a separate switch.
 */
#include "api/models/transcriptexportdestination.h"

#include "api/models/rawvaluejson.h"
#include "core/localizedtext.h"

namespace quendel {

namespace {

// A new destination needs a row here, a larger size argument and a title case below.
constexpr RawValueTable<TranscriptExportDestination, 6> destinations{{{
    {TranscriptExportDestination::GoogleDocs, "google_docs"},
    {TranscriptExportDestination::Notion, "notion"},
    {TranscriptExportDestination::Docx, "docx"},
    {TranscriptExportDestination::Pdf, "pdf"},
    {TranscriptExportDestination::Markdown, "markdown"},
    {TranscriptExportDestination::Email, "email"},
}}};

} // namespace

const QList<TranscriptExportDestination> &allTranscriptExportDestinations()
{
    // Built on the first call and then kept, so the returned reference stays valid for later use.
    static const QList<TranscriptExportDestination> all = destinations.values();
    return all;
}

QString transcriptExportDestinationRawValue(TranscriptExportDestination destination)
{
    return destinations.rawValue(destination);
}

std::optional<TranscriptExportDestination> transcriptExportDestinationFromRawValue(const QString &text)
{
    return destinations.fromRawValue(text);
}

TranscriptExportDestination transcriptExportDestinationFromJson(const JsonValue &value)
{
    return decodeRawValue(destinations, value, "TranscriptExportDestination");
}

QString transcriptExportDestinationTitle(TranscriptExportDestination destination)
{
    // With no default case, compilers can warn about an enumerator left out. Email leaves the
    // switch, so the final return also covers values outside the enum.
    switch (destination) {
    case TranscriptExportDestination::GoogleDocs:
        return QStringLiteral("Google Docs");
    case TranscriptExportDestination::Notion:
        return QStringLiteral("Notion");
    case TranscriptExportDestination::Docx:
        return QStringLiteral("Word (.docx)");
    case TranscriptExportDestination::Pdf:
        return QStringLiteral("PDF");
    case TranscriptExportDestination::Markdown:
        return QStringLiteral("Markdown");
    case TranscriptExportDestination::Email:
        break;
    }
    return localizedText(QStringLiteral("transcript.export.email"), QStringLiteral("Email"));
}

} // namespace quendel
