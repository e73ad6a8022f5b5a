/*
 * Picks by early return the list that passage indices count in, so an index has meaning only
 * against the list chosen here.
 */
#include "window/readerpassageutterances.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/readerpane/transcriptreaderstate.h"

namespace quendel {

QList<TranscriptUtterance> readerPassageUtterances(const TranscriptReaderState &reader)
{
    if (!reader.library().selectedTranscriptDetail())
        return {};
    QList<TranscriptUtterance> shown = reader.displayedUtterances();
    if (!shown.isEmpty())
        return shown;
    // With a summary, translation or action output selected, the plain text is not what shows, so
    // it must not stand in.
    if (!reader.isSummaryVisible() && !reader.selectedTranslationCode() && !reader.selectedActionKind())
        return reader.plainTextUtterance();
    return {};
}

} // namespace quendel
