/*
 * Gathers the headers of the records the window state stores, and defines the one behind the
 * details sheet, whose identity and equality both come from the summary it carries.
 */
#pragma once

#include "api/models/transcriptsummary.h"
#include "collections/collectioneditordraft.h"
#include "export/exportselection.h"
#include "transcripts/library/askcitation.h"
#include "transcripts/reader/transcriptpassage.h"
#include "transcripts/readerpane/readercontent.h"
#include "ui/navigation/workspacenavigationlayout.h"
#include "window/generatedtranscripttab.h"
#include "transcripts/librarypanel/librarypanel.h"
#include "ui/navigation/workspaceshellstate.h"
#include "window/transcriptdisplaymodepreference.h"
#include "window/transcriptbookmark.h"

#include <QString>

namespace quendel {

/// Opens the transcript details sheet for one transcript.
struct TranscriptDetailsDraft {
    TranscriptSummary transcript;

    /// The transcript's record id.
    QString id() const { return transcript.recordId; }
    // Compares the summaries by their own equality, not by id() alone, so the id does not decide
    // whether the window state sees a change.
    bool operator==(const TranscriptDetailsDraft &) const = default;
};

} // namespace quendel
