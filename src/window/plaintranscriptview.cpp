/*
 * Clears the summary, AI action and translation choices in both the view state and the reader
 * state, so neither keeps a selection the other has dropped.
 */
#include "window/plaintranscriptview.h"

#include "transcripts/readerpane/transcriptreaderstate.h"
#include "window/accountviewcontroller.h"

namespace quendel {

void showPlainTranscript(AccountViewController &controller)
{
    AccountViewState &state = controller.state();
    state.setSummaryVisible(false);
    state.setSelectedActionKind(std::nullopt);
    state.setSelectedTranslationCode(std::nullopt);
    state.setSelectedTranslationType(std::nullopt);
    // Takes the initial value from a default-constructed state.
    state.setSelectedTranslation(AccountViewState().selectedTranslation());
    TranscriptReaderState &reader = controller.readerState();
    reader.setSelectedActionKind(std::nullopt);
    if (reader.selectedTranslationCode())
        reader.resetTranslation();
}

} // namespace quendel
