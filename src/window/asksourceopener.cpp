/*
 * Turns an Ask citation into navigation by writing to the window state and the transcript list,
 * keeping nothing of its own between calls. A citation in the selected workspace opens directly;
 * one from another workspace is parked in the state, and openAfterWorkspaceChange() opens it after
 * the switch. Jumping to the passage is a separate, later step, because it needs the transcript's
 * detail.
 */
#include "window/asksourceopener.h"

#include "api/apierror.h"
#include "core/localizedtext.h"
#include "session/workspacestore.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/reader/transcriptpassagesearch.h"
#include "window/accountviewstate.h"

#include <cmath>

namespace quendel {

AskSourceOpener::AskSourceOpener(AccountViewState &state, TranscriptListViewModel &list, WorkspaceStore &workspaceStore,
                                 PassageUtterances passageUtterances)
    : m_state(state)
    , m_list(list)
    , m_workspaceStore(workspaceStore)
    , m_passageUtterances(std::move(passageUtterances))
{
}

void AskSourceOpener::openAskSource(const AskCitation &citation)
{
    const QList<QuendelWorkspace> &workspaces = m_workspaceStore.workspaces();
    const auto listed = std::find_if(workspaces.cbegin(), workspaces.cend(), [&](const QuendelWorkspace &workspace) {
        return workspace.uuid == citation.workspaceUuid;
    });
    if (listed == workspaces.cend())
        throw APIError::serverError(
            404, localizedText(QStringLiteral("workspace.transcript.unavailable"),
                               QStringLiteral("Transcript unavailable. It may be in organization trash or your "
                                              "workspace access changed.")));
    // Checked before the lock, so a citation in the selected workspace still opens while a
    // recording holds that workspace.
    const std::optional<QuendelWorkspace> selected = m_workspaceStore.selectedWorkspace();
    if (selected && selected->uuid == citation.workspaceUuid) {
        openSearchResult(citation);
        return;
    }
    if (m_workspaceStore.selectionLocked())
        throw APIError::serverError(
            409, localizedText(QStringLiteral("ask.source.recording_workspace_locked"),
                               QStringLiteral("Finish the current recording before opening a transcript in another "
                                              "workspace.")));
    // Set before the switch: the window's reaction to it takes the source.
    m_state.setPendingAskSource(citation);
    m_workspaceStore.select(*listed);
}

void AskSourceOpener::openSearchResult(const AskCitation &citation)
{
    std::optional<PendingSourcePlayback> playback;
    // Milliseconds become seconds: 12500 gives 12.5. Zero is a valid start; a missing, negative or
    // non-finite time gives no playback.
    if (citation.startMs && std::isfinite(*citation.startMs) && *citation.startMs >= 0)
        playback = PendingSourcePlayback{citation.transcriptUuid, *citation.startMs / 1000.0};
    // Written even when empty, so a time left from an earlier citation is not kept for this one.
    m_state.setPendingSourcePlayback(playback);
    m_state.setPendingCitation(citation);
    // The pending values are set before the selection changes, so whatever reacts to the selection
    // already finds them.
    m_list.selectSearchResult(citation);
    m_state.setSidebarSelection(SidebarSelection{SidebarSelection::Kind::Transcript, citation.transcriptUuid});
}

void AskSourceOpener::openAfterWorkspaceChange(const std::optional<AskCitation> &waitingSource)
{
    if (!waitingSource)
        return;
    const std::optional<QuendelWorkspace> selected = m_workspaceStore.selectedWorkspace();
    if (selected && selected->uuid == waitingSource->workspaceUuid)
        openSearchResult(*waitingSource);
}

void AskSourceOpener::applyPendingCitation()
{
    const std::optional<AskCitation> pending = m_state.pendingCitation();
    if (!pending)
        return;
    // The detail may still be missing or belong to the transcript shown before; the citation then
    // stays pending for a later call.
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    if (!detail || detail->uuid != pending->transcriptUuid)
        return;
    if (const std::optional<TranscriptPassage> passage =
            passageForCitationTime(m_passageUtterances(), pending->startMs, pending->excerpt))
        m_state.setPassageNavigation(TranscriptNavigationRequest::to(*passage));
    // Cleared even when no passage was found, so later calls do not search for the same citation
    // again.
    m_state.setPendingCitation(std::nullopt);
}

} // namespace quendel
