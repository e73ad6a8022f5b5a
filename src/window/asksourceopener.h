#pragma once

#include "transcripts/library/askcitation.h"

#include <QList>
#include <functional>
#include <optional>

namespace quendel {

class AccountViewState;
class TranscriptListViewModel;
class WorkspaceStore;
struct TranscriptUtterance;

/// Opens the transcripts that Ask answers cite, in whichever of the user's workspaces they live,
/// and sends the reader to the cited passage once the transcript's detail has arrived. A citation
/// of another workspace waits in the window state while the workspace switches.
class AskSourceOpener {
public:
    /// The utterances the reader's passages are counted in.
    using PassageUtterances = std::function<QList<TranscriptUtterance>()>;

    /// Everything given must outlive the opener.
    AskSourceOpener(AccountViewState &state, TranscriptListViewModel &list, WorkspaceStore &workspaceStore,
                    PassageUtterances passageUtterances);

    /// Opens the citation's transcript: at once in the selected workspace, else after switching
    /// to its workspace. Throws `APIError` 404 when the workspace is not among the user's (the
    /// identifiers compare exactly) and 409 while a recording holds the workspace; then nothing
    /// changes.
    void openAskSource(const AskCitation &citation);
    /// Opens the citation's transcript in the selected workspace: it becomes the pending citation,
    /// its time the pending playback, and its transcript is selected and shown.
    void openSearchResult(const AskCitation &citation);
    /// After a workspace switch: opens the Ask source that waited for it when the switch went to
    /// its workspace; a source of any other workspace is dropped.
    void openAfterWorkspaceChange(const std::optional<AskCitation> &waitingSource);
    /// Once the cited transcript's detail shows: asks the reader for the cited passage (when one
    /// is found) and forgets the citation. Before that the citation stays pending.
    void applyPendingCitation();

private:
    AccountViewState &m_state;
    TranscriptListViewModel &m_list;
    WorkspaceStore &m_workspaceStore;
    PassageUtterances m_passageUtterances;
};

} // namespace quendel
