#include "window/sortingreviewgate.h"

#include "collections/collectionsortingpresentation.h"
#include "transcripts/library/pendingsortingrefresher.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "window/accountviewstate.h"

#include <QCoro/QCoroTask>

namespace quendel {

bool canPresentSortingReview(const AccountViewState &state)
{
    return !state.exportSelection() && !state.isCommandPalettePresented() && !state.renamingTranscript()
        && !state.collectionEditorDraft() && !state.transcriptFeedbackDraft() && !state.transcriptDetailsDraft()
        && !state.deleteConfirmationTranscript();
}

SortingReviewGate::SortingReviewGate(const AccountViewState &state, TranscriptListViewModel &list,
                                     APIClient &apiClient, QWidget *view)
    : QObject(view)
    , m_state(state)
    , m_presentation(std::make_unique<CollectionSortingPresentation>(apiClient, view))
{
    CollectionSortingPresentation &presentation = *m_presentation;
    presentation.setCanPresent(canPresentSortingReview(state));
    const auto follow = [this] { m_presentation->setCanPresent(canPresentSortingReview(m_state)); };
    for (auto changed : {&AccountViewState::exportSelectionChanged, &AccountViewState::isCommandPalettePresentedChanged,
                         &AccountViewState::renamingTranscriptChanged, &AccountViewState::collectionEditorDraftChanged,
                         &AccountViewState::transcriptFeedbackDraftChanged,
                         &AccountViewState::transcriptDetailsDraftChanged,
                         &AccountViewState::deleteConfirmationTranscriptChanged})
        connect(&state, changed, this, follow);

    // The list model keeps the pending proposals current while it polls.
    if (auto *refresher = dynamic_cast<PendingSortingRefresher *>(&list.sorting())) {
        connect(refresher, &PendingSortingRefresher::proposalsChanged, this,
                [this, refresher] { m_presentation->setProposals(refresher->proposals()); });
        presentation.setProposals(refresher->proposals());
        presentation.refreshProposals = [refresher] { QCoro::connect(refresher->refresh(), refresher, [] {}); };
    }
}

SortingReviewGate::~SortingReviewGate() = default;

} // namespace quendel
