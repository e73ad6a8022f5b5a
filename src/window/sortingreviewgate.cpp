/*
 * Decides when the sorting review may come up and hands that answer to the presentation. Each
 * watched signal leads to a fresh look at the whole condition instead of a count of open dialogs,
 * so dialogs may overlap and close in any order.
 */
#include "window/sortingreviewgate.h"

#include "collections/collectionsortingcontroller.h"
#include "collections/collectionsortingpresentation.h"
#include "recording/flow/recordingviewmodel.h"
#include "window/accountviewstate.h"

#include <QCoro/QCoroTask>

namespace quendel {

bool canPresentSortingReview(const AccountViewState &state)
{
    // Each value tested here has its change signal connected in the gate's constructor; one added
    // without its connection would leave the gate on an old answer.
    return !state.exportSelection() && !state.isCommandPalettePresented() && !state.renamingTranscript()
        && !state.collectionEditorDraft() && !state.transcriptFeedbackDraft() && !state.transcriptDetailsDraft()
        && !state.deleteConfirmationTranscript();
}

SortingReviewGate::SortingReviewGate(const AccountViewState &state, CollectionSortingController &controller,
                                     const RecordingViewModel *recording, QWidget *view)
    : QObject(view)
    , m_state(state)
    , m_controller(controller)
    , m_recording(recording)
    , m_presentation(std::make_unique<CollectionSortingPresentation>(controller, view))
{
    // Covers a dialog or recording that is already there when the gate is made.
    follow();
    for (auto changed : {&AccountViewState::exportSelectionChanged, &AccountViewState::isCommandPalettePresentedChanged,
                         &AccountViewState::renamingTranscriptChanged, &AccountViewState::collectionEditorDraftChanged,
                         &AccountViewState::transcriptFeedbackDraftChanged,
                         &AccountViewState::transcriptDetailsDraftChanged,
                         &AccountViewState::deleteConfirmationTranscriptChanged})
        connect(&state, changed, this, &SortingReviewGate::follow);
    if (recording) {
        // The gate is set before the refresh starts, so a proposal the refresh brings meets the
        // new answer. The signal also comes when holding begins; only its end asks for proposals.
        connect(recording, &RecordingViewModel::holdsOtherPromptsChanged, this, [this] {
            follow();
            // A proposal made while the recording ran is not known yet: the window learns of
            // proposals when it asks.
            if (!m_recording->holdsOtherPrompts())
                QCoro::connect(m_controller.refresh(), this, [] {});
        });
    }
}

void SortingReviewGate::follow()
{
    m_presentation->setCanPresent(canPresentSortingReview(m_state) && !(m_recording && m_recording->holdsOtherPrompts()));
}

// Defined here because the unique_ptr needs the complete presentation type to delete it, and the
// header only declares that type.
SortingReviewGate::~SortingReviewGate() = default;

} // namespace quendel
