#include "window/sortingreviewgate.h"

#include "collections/collectionsortingpresentation.h"
#include "window/accountviewstate.h"

namespace quendel {

bool canPresentSortingReview(const AccountViewState &state)
{
    return !state.exportSelection() && !state.isCommandPalettePresented() && !state.renamingTranscript()
        && !state.collectionEditorDraft() && !state.transcriptFeedbackDraft() && !state.transcriptDetailsDraft()
        && !state.deleteConfirmationTranscript();
}

SortingReviewGate::SortingReviewGate(const AccountViewState &state, CollectionSortingController &controller,
                                     QWidget *view)
    : QObject(view)
    , m_state(state)
    , m_presentation(std::make_unique<CollectionSortingPresentation>(controller, view))
{
    m_presentation->setCanPresent(canPresentSortingReview(state));
    const auto follow = [this] { m_presentation->setCanPresent(canPresentSortingReview(m_state)); };
    for (auto changed : {&AccountViewState::exportSelectionChanged, &AccountViewState::isCommandPalettePresentedChanged,
                         &AccountViewState::renamingTranscriptChanged, &AccountViewState::collectionEditorDraftChanged,
                         &AccountViewState::transcriptFeedbackDraftChanged,
                         &AccountViewState::transcriptDetailsDraftChanged,
                         &AccountViewState::deleteConfirmationTranscriptChanged})
        connect(&state, changed, this, follow);
}

SortingReviewGate::~SortingReviewGate() = default;

} // namespace quendel
