/*
 * Switches the reader between the plain transcript, its speaker rows, the summary, an AI output
 * and a translation. Switches to generated content check that a detail is loaded and permission is
 * granted, capture the processing source, rewrite the view state and, where needed, ask the list
 * model for the text. The selections exclude one another only because each switch clears the
 * others. Order matters: old selections are read before the setters replace them, and requests go
 * out last.
 */
#include "window/transcriptviewswitcher.h"

#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/readerpane/readercontent.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "transcripts/readerpane/translationlanguage.h"
#include "window/accountviewstate.h"
#include "window/displayedtranscriptcontent.h"

namespace quendel {

namespace {

// Gives nothing for a code that is not in the list; selectGeneratedTab() then shows the code
// itself.
std::optional<QString> nativeLanguageName(const QString &code)
{
    for (const TranslationLanguage &language : translationLanguages()) {
        if (language.code == code)
            return language.label;
    }
    return std::nullopt;
}

QString tabSymbol(const GeneratedTranscriptTab &tab)
{
    const std::optional<TranscriptAIAction> action = tab.aiAction();
    // A tab without an AI action is a translation, hence the globe.
    if (!action)
        return QStringLiteral("globe");
    switch (*action) {
    case TranscriptAIAction::Notes:
        return QStringLiteral("note.text");
    case TranscriptAIAction::FollowUp:
        return QStringLiteral("envelope");
    case TranscriptAIAction::Outline:
        return QStringLiteral("list.bullet.indent");
    case TranscriptAIAction::ActionItems:
        return QStringLiteral("checklist");
    }
    return QStringLiteral("globe");
}

} // namespace

// Only references are kept, so all four objects must outlive the switcher.
TranscriptViewSwitcher::TranscriptViewSwitcher(AccountViewState &state, DisplayedTranscriptContent &content,
                                               TranscriptReaderState &reader, TranscriptListViewModel &list,
                                               QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_content(content)
    , m_reader(reader)
    , m_list(list)
{
}

bool TranscriptViewSwitcher::canSummarizeSelectedTranscript() const
{
    return m_reader.canSummarizeSelectedTranscript();
}

bool TranscriptViewSwitcher::canTranslateSelectedTranscript() const
{
    return m_reader.canTranslateSelectedTranscript();
}

bool TranscriptViewSwitcher::canChatWithSelectedTranscript() const
{
    // The loaded detail decides before the list's summary does. With neither selected nothing
    // denies the chat, so the answer is true.
    if (const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail())
        return grantsPermission(detail->access, &TranscriptEffectivePermissions::chat);
    if (const std::optional<TranscriptSummary> &summary = m_list.selectedTranscriptSummary())
        return grantsPermission(summary->access, &TranscriptEffectivePermissions::chat);
    return true;
}

std::optional<GeneratedTranscriptTab> TranscriptViewSwitcher::selectedGeneratedTab() const
{
    // An AI action wins over a translation, the same precedence tabStripState() uses. A
    // translation code without a type counts as Formatted.
    if (const std::optional<TranscriptAIAction> &action = m_state.selectedActionKind())
        return GeneratedTranscriptTab::action(*action);
    if (const std::optional<QString> &code = m_state.selectedTranslationCode())
        return GeneratedTranscriptTab::translation(
            *code, m_state.selectedTranslationType().value_or(TranscriptTranslationType::Formatted));
    return std::nullopt;
}

WorkspaceTranscriptTabs::State TranscriptViewSwitcher::tabStripState() const
{
    WorkspaceTranscriptTabs::State strip;
    strip.isSummarySelected = m_state.isSummaryVisible();
    // The transcript tab is what remains when nothing else is selected, so it is also lit while
    // the speaker rows show.
    strip.isTranscriptSelected =
        !m_state.isSummaryVisible() && !m_state.selectedTranslationCode() && !m_state.selectedActionKind();
    strip.canSummarize = canSummarizeSelectedTranscript();
    const bool canTranslate = canTranslateSelectedTranscript();
    for (const GeneratedTranscriptTab &tab : m_state.generatedTranscriptTabs()) {
        WorkspaceTranscriptTabs::GeneratedTab item{tab.id(), tab.title(nativeLanguageName), tabSymbol(tab)};
        if (const std::optional<TranscriptAIAction> action = tab.aiAction()) {
            item.isSelected = m_state.selectedActionKind() == action;
            item.isEnabled = strip.canSummarize;
        } else {
            // Dereferenced without a check: a tab without an AI action must hold a translation.
            const GeneratedTranscriptTab::Translation translation = *tab.translationValue();
            // Code and form must both match. With German selected as Utterances, a German tab of
            // the Formatted type is not lit.
            item.isSelected = !m_state.selectedActionKind() && m_state.selectedTranslationCode() == translation.code
                && m_state.selectedTranslationType().value_or(TranscriptTranslationType::Formatted) == translation.type;
            item.isEnabled = canTranslate;
        }
        strip.generatedTabs.append(item);
    }
    return strip;
}

bool TranscriptViewSwitcher::offersSpeakerSwitch() const
{
    // Looks at the original utterances, not the content on display, so the switch is also offered
    // while a summary or translation shows.
    return m_reader.hasLoadedDetail() && hasNonBlankUtterance(m_state.originalUtterances());
}

void TranscriptViewSwitcher::selectTranscriptTab()
{
    m_state.setSummaryVisible(false);
    m_content.resetTranslation();
    m_state.setSelectedActionKind(std::nullopt);
    m_state.setActionMenuPresented(false);
    m_list.clearAIActionResult();
    // Reads the summary flag, the translation code and the action kind, so it has to follow the
    // calls that reset them.
    syncUtterancesVisibility();
    m_state.setProcessingSourceUtterances({});
    m_state.setProcessingSourceText({});
    requestScrollToTop();
}

void TranscriptViewSwitcher::showSummary()
{
    if (m_state.isSummaryVisible() || !m_reader.hasLoadedDetail() || !canSummarizeSelectedTranscript())
        return;
    // Captured while the state still describes the view being left; the setters below overwrite
    // it. The two other switches to generated content keep the same order.
    m_content.captureProcessingSource();
    m_state.setUtterancesVisible(false);
    m_content.resetTranslation();
    m_state.setSelectedActionKind(std::nullopt);
    m_state.setActionMenuPresented(false);
    m_list.clearAIActionResult();
    m_state.setSummaryVisible(true);
    // Done by hand here because the summary has no generated tab; the other two switches get both
    // steps from openGeneratedTab().
    closeFind();
    requestScrollToTop();
    // Every switch to the summary asks again, unless a request is under way.
    if (m_list.isSummaryLoading())
        return;
    const QString uuid = selectedTranscriptUUID();
    if (!uuid.isEmpty())
        m_list.requestSummary(uuid);
}

void TranscriptViewSwitcher::selectAIAction(TranscriptAIAction action)
{
    if (!m_reader.hasLoadedDetail() || !canSummarizeSelectedTranscript())
        return;
    m_content.captureProcessingSource();
    // Copied before the setter replaces it, since the check further down needs the old kind. Going
    // from Notes to Notes with text present sends nothing, while Notes to Outline sends a request.
    // Notes after a visit to the transcript tab also asks again, because that visit cleared the
    // kind.
    const std::optional<TranscriptAIAction> previous = m_state.selectedActionKind();
    m_state.setSelectedActionKind(action);
    m_state.setActionMenuPresented(false);
    m_state.setSummaryVisible(false);
    m_state.setUtterancesVisible(false);
    m_content.resetTranslation();
    openGeneratedTab(GeneratedTranscriptTab::action(action));
    // The model keeps one AI output: the same kind again needs no request while it is there or coming.
    if (previous == action && (trimmedModelText(m_list.actionText()) || m_list.isActionLoading()))
        return;
    // Without a uuid the view has already switched, but no request is sent.
    const QString uuid = selectedTranscriptUUID();
    if (!uuid.isEmpty())
        m_list.runAIAction(uuid, action);
}

void TranscriptViewSwitcher::selectTranslation(const QString &label, const std::optional<QString> &code,
                                               std::optional<TranscriptTranslationType> type)
{
    // No code means going back to the original text, which needs no permission to translate.
    if (!m_reader.hasLoadedDetail() || (code && !canTranslateSelectedTranscript()))
        return;
    m_content.captureProcessingSource();
    const std::optional<QString> previousCode = m_state.selectedTranslationCode();
    const std::optional<TranscriptTranslationType> previousType = m_state.selectedTranslationType();
    std::optional<TranscriptTranslationType> resolved;
    if (code) {
        // Has to be read before the rows are hidden below. An explicit type wins; otherwise the
        // form carries over. From speaker rows, a first language resolves to Utterances, and a
        // second one does too, through previousType, although the rows flag is false by then.
        const bool rowsShown = m_state.isUtterancesVisible() || previousType == TranscriptTranslationType::Utterances;
        resolved = type.value_or(rowsShown ? TranscriptTranslationType::Utterances : TranscriptTranslationType::Formatted);
    }
    m_state.setSelectedTranslation(label);
    m_state.setSelectedTranslationCode(code);
    m_state.setSelectedTranslationType(resolved);
    m_state.setTranslationSearchText({});
    m_state.setTranslateMenuPresented(false);
    m_state.setSummaryVisible(false);
    m_state.setUtterancesVisible(false);
    m_state.setSelectedActionKind(std::nullopt);
    m_state.setActionMenuPresented(false);
    m_list.clearAIActionResult();
    // Back to the original: the code and the action kind are already cleared, so the sync can
    // bring the speaker rows back if the preference allows them.
    if (!code) {
        m_list.clearTranslation();
        syncUtterancesVisibility();
        return;
    }
    openGeneratedTab(GeneratedTranscriptTab::translation(*code, *resolved));
    // The language and the resolved form must both be unchanged to reuse the text; the same
    // language in the other form is a new request.
    if (previousCode == code && previousType == resolved
        && (trimmedModelText(m_list.translationText()) || m_list.isTranslationLoading()))
        return;
    const QString uuid = selectedTranscriptUUID();
    if (!uuid.isEmpty())
        m_list.translate(uuid, *code, resolved);
}

void TranscriptViewSwitcher::selectGeneratedTab(const QString &id)
{
    // A local copy, so `found` stays valid when the selection below replaces the list in the
    // state.
    const QList<GeneratedTranscriptTab> tabs = m_state.generatedTranscriptTabs();
    const auto found = std::find_if(tabs.begin(), tabs.end(), [&id](const auto &tab) { return tab.id() == id; });
    if (found == tabs.end())
        return;
    // Passes the tab's stored type, so the translation reopens in the form it was made in and not
    // in one derived from the current view.
    if (const std::optional<GeneratedTranscriptTab::Translation> translation = found->translationValue()) {
        if (canTranslateSelectedTranscript())
            selectTranslation(nativeLanguageName(translation->code).value_or(translation->code), translation->code,
                              translation->type);
    } else if (canSummarizeSelectedTranscript()) {
        selectAIAction(*found->aiAction());
    }
}

void TranscriptViewSwitcher::closeGeneratedTab(const QString &id)
{
    QList<GeneratedTranscriptTab> tabs = m_state.generatedTranscriptTabs();
    if (std::none_of(tabs.begin(), tabs.end(), [&id](const auto &tab) { return tab.id() == id; }))
        return;
    // Only closing the tab on display changes the view. It falls back to the transcript before the
    // tab is removed, so the selection does not name a tab that is gone. Closing another tab
    // leaves the reader as it is.
    const std::optional<GeneratedTranscriptTab> shown = selectedGeneratedTab();
    if (shown && shown->id() == id)
        selectTranscriptTab();
    tabs.removeIf([&id](const GeneratedTranscriptTab &tab) { return tab.id() == id; });
    m_state.setGeneratedTranscriptTabs(tabs);
}

void TranscriptViewSwitcher::syncUtterancesVisibility()
{
    // Rows show only when nothing generated is selected, the stored preference is not the plain
    // transcript and some utterance has text. toggleSpeakerRows() writes that preference, so the
    // reader's choice survives a visit to a summary or translation.
    m_state.setUtterancesVisible(!m_state.isSummaryVisible() && !m_state.selectedTranslationCode()
                                 && !m_state.selectedActionKind()
                                 && m_state.transcriptDisplayModePreference() != TranscriptDisplayModePreference::transcript
                                 && hasNonBlankUtterance(m_state.originalUtterances()));
}

void TranscriptViewSwitcher::toggleSpeakerRows()
{
    if (!offersSpeakerSwitch())
        return;
    if (m_state.isUtterancesVisible()) {
        m_state.setTranscriptDisplayModePreference(TranscriptDisplayModePreference::transcript);
        m_state.setUtterancesVisible(false);
        return;
    }
    // Rows belong to the plain transcript: a summary, AI output or translation gives way; the
    // generated tabs stay open.
    m_state.setTranscriptDisplayModePreference(TranscriptDisplayModePreference::utterances);
    // Set directly and not through syncUtterancesVisibility(), which would still see the old
    // summary, translation or action at this point and answer false.
    m_state.setUtterancesVisible(true);
    m_state.setSummaryVisible(false);
    m_content.resetTranslation();
    m_state.setSelectedActionKind(std::nullopt);
    m_state.setActionMenuPresented(false);
    m_list.clearAIActionResult();
}

void TranscriptViewSwitcher::openGeneratedTab(const GeneratedTranscriptTab &tab)
{
    QList<GeneratedTranscriptTab> tabs = m_state.generatedTranscriptTabs();
    const QString id = tab.id();
    // One tab per language: a translation in the other form takes the existing tab's place.
    const auto same = std::find_if(tabs.begin(), tabs.end(), [&id](const auto &open) { return open.id() == id; });
    // Replacing in place keeps the tab's position in the strip; a new one goes to the end. Only
    // the local copy changes until the setter below stores it.
    if (same != tabs.end())
        *same = tab;
    else
        tabs.append(tab);
    m_state.setGeneratedTranscriptTabs(tabs);
    closeFind();
    requestScrollToTop();
}

// Clears the query, speaker, matches and passage position along with the bar, so no hits found in
// the previous content remain for the new one.
void TranscriptViewSwitcher::closeFind()
{
    m_state.setFindPresented(false);
    m_state.setFindQuery({});
    m_state.setFindSpeaker(std::nullopt);
    m_state.setFindMatches({});
    m_state.setPassageNavigation(std::nullopt);
}

void TranscriptViewSwitcher::requestScrollToTop()
{
    // A counter and not a flag: a repeated request is still a new value, 4 becoming 5, and nobody
    // has to reset it.
    m_state.setTranscriptTopScrollRequest(m_state.transcriptTopScrollRequest() + 1);
}

// Takes the list's summary before the detail, the reverse of canChatWithSelectedTranscript(). An
// empty result means nothing is selected, and the callers then send no request.
QString TranscriptViewSwitcher::selectedTranscriptUUID() const
{
    if (const std::optional<TranscriptSummary> &summary = m_list.selectedTranscriptSummary())
        return summary->uuid;
    if (const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail())
        return detail->uuid;
    return {};
}

} // namespace quendel
