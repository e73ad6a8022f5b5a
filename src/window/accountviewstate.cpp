/*
 * Stores the window's state values and announces each real change. Every setter takes the same two
 * steps: the shared assign helper compares the new value with the field and writes it when they
 * differ, and only then is the property's signal emitted. The signals carry no value, so a
 * receiver reads the new one back through the getter. No setter checks a range or touches a second
 * property; code that must change several together calls several setters, and each of them signals
 * on its own.
 */
#include "window/accountviewstate.h"

#include "core/localizedtext.h"

namespace quendel {

namespace {

// One type parameter is deduced from both arguments, so the field and the value must have the same
// type, which needs operator== and copy assignment. The result tells whether the field was
// written: with a field of 3, a value of 3 returns false, while a value of 4 is stored and returns
// true.
template <typename Value>
bool assign(Value &field, const Value &value)
{
    // An equal value stops here, which also ends feedback: a slot that sets the value it was just
    // told about causes no second signal. Two empty optionals count as equal. So do a null and an
    // empty QString, and the field then keeps the form it had.
    if (field == value)
        return false;
    // Written before the caller emits, so that a directly connected slot already gets the new
    // value from the getter.
    field = value;
    return true;
}

} // namespace

// The translation label is looked up once here, and the stored text then stays until its setter
// replaces it. Nothing is emitted during construction, so an observer that connects afterwards has
// to read the start values itself.
AccountViewState::AccountViewState(QObject *parent)
    : QObject(parent)
    , m_selectedTranslation(localizedText(QStringLiteral("transcript.translation.action"), QStringLiteral("Translate")))
{
}

void AccountViewState::setFindFocused(bool value)
{
    if (assign(m_isFindFocused, value))
        Q_EMIT isFindFocusedChanged();
}

void AccountViewState::setCommandPalettePresented(bool value)
{
    if (assign(m_isCommandPalettePresented, value))
        Q_EMIT isCommandPalettePresentedChanged();
}

void AccountViewState::setFindPresented(bool value)
{
    if (assign(m_isFindPresented, value))
        Q_EMIT isFindPresentedChanged();
}

void AccountViewState::setFindQuery(const QString &value)
{
    if (assign(m_findQuery, value))
        Q_EMIT findQueryChanged();
}

void AccountViewState::setFindSpeaker(const std::optional<QString> &value)
{
    if (assign(m_findSpeaker, value))
        Q_EMIT findSpeakerChanged();
}

// The lists are compared element by element in order, so the same passages in a different order
// count as a change.
void AccountViewState::setFindMatches(const QList<quendel::TranscriptPassage> &value)
{
    if (assign(m_findMatches, value))
        Q_EMIT findMatchesChanged();
}

void AccountViewState::setFindMatchIndex(int value)
{
    if (assign(m_findMatchIndex, value))
        Q_EMIT findMatchIndexChanged();
}

void AccountViewState::setPassageNavigation(const std::optional<quendel::TranscriptNavigationRequest> &value)
{
    if (assign(m_passageNavigation, value))
        Q_EMIT passageNavigationChanged();
}

void AccountViewState::setPendingCitation(const std::optional<quendel::AskCitation> &value)
{
    if (assign(m_pendingCitation, value))
        Q_EMIT pendingCitationChanged();
}

void AccountViewState::setBookmarks(const QList<quendel::TranscriptBookmark> &value)
{
    if (assign(m_bookmarks, value))
        Q_EMIT bookmarksChanged();
}

void AccountViewState::setRecentExpanded(bool value)
{
    if (assign(m_isRecentExpanded, value))
        Q_EMIT isRecentExpandedChanged();
}

// Compared exactly, with no tolerance: a move from 900 to 900.25 is a change and emits.
void AccountViewState::setTranscriptPanelWidth(qreal value)
{
    if (assign(m_transcriptPanelWidth, value))
        Q_EMIT transcriptPanelWidthChanged();
}

void AccountViewState::setDidLoad(bool value)
{
    if (assign(m_didLoad, value))
        Q_EMIT didLoadChanged();
}

void AccountViewState::setUserMenuPresented(bool value)
{
    if (assign(m_isUserMenuPresented, value))
        Q_EMIT isUserMenuPresentedChanged();
}

void AccountViewState::setSummaryVisible(bool value)
{
    if (assign(m_isSummaryVisible, value))
        Q_EMIT isSummaryVisibleChanged();
}

void AccountViewState::setUtterancesVisible(bool value)
{
    if (assign(m_isUtterancesVisible, value))
        Q_EMIT isUtterancesVisibleChanged();
}

void AccountViewState::setTranscriptDisplayModePreference(quendel::TranscriptDisplayModePreference value)
{
    if (assign(m_transcriptDisplayModePreference, value))
        Q_EMIT transcriptDisplayModePreferenceChanged();
}

// QList shares its data on assignment, so storing a long transcript does not copy its rows unless
// one side is modified later.
void AccountViewState::setOriginalUtterances(const QList<quendel::TranscriptUtterance> &value)
{
    if (assign(m_originalUtterances, value))
        Q_EMIT originalUtterancesChanged();
}

void AccountViewState::setProcessingSourceUtterances(const QList<quendel::TranscriptUtterance> &value)
{
    if (assign(m_processingSourceUtterances, value))
        Q_EMIT processingSourceUtterancesChanged();
}

void AccountViewState::setProcessingSourceText(const QString &value)
{
    if (assign(m_processingSourceText, value))
        Q_EMIT processingSourceTextChanged();
}

void AccountViewState::setPendingAskSource(const std::optional<quendel::AskCitation> &value)
{
    if (assign(m_pendingAskSource, value))
        Q_EMIT pendingAskSourceChanged();
}

void AccountViewState::setPendingSourcePlayback(const std::optional<quendel::PendingSourcePlayback> &value)
{
    if (assign(m_pendingSourcePlayback, value))
        Q_EMIT pendingSourcePlaybackChanged();
}

void AccountViewState::setTranscriptPrompt(const QString &value)
{
    if (assign(m_transcriptPrompt, value))
        Q_EMIT transcriptPromptChanged();
}

void AccountViewState::setSelectedTranslation(const QString &value)
{
    if (assign(m_selectedTranslation, value))
        Q_EMIT selectedTranslationChanged();
}

// An empty optional replacing a set one is a change too, so the signal comes on clearing as well
// as on setting, and a receiver has to check whether a value is present.
void AccountViewState::setExportSelection(const std::optional<quendel::ExportSelection> &value)
{
    if (assign(m_exportSelection, value))
        Q_EMIT exportSelectionChanged();
}

void AccountViewState::setSelectedTranslationCode(const std::optional<QString> &value)
{
    if (assign(m_selectedTranslationCode, value))
        Q_EMIT selectedTranslationCodeChanged();
}

void AccountViewState::setSelectedTranslationType(const std::optional<quendel::TranscriptTranslationType> &value)
{
    if (assign(m_selectedTranslationType, value))
        Q_EMIT selectedTranslationTypeChanged();
}

void AccountViewState::setTranslateMenuPresented(bool value)
{
    if (assign(m_isTranslateMenuPresented, value))
        Q_EMIT isTranslateMenuPresentedChanged();
}

void AccountViewState::setSelectedActionKind(const std::optional<quendel::TranscriptAIAction> &value)
{
    if (assign(m_selectedActionKind, value))
        Q_EMIT selectedActionKindChanged();
}

void AccountViewState::setGeneratedTranscriptTabs(const QList<quendel::GeneratedTranscriptTab> &value)
{
    if (assign(m_generatedTranscriptTabs, value))
        Q_EMIT generatedTranscriptTabsChanged();
}

void AccountViewState::setActionMenuPresented(bool value)
{
    if (assign(m_isActionMenuPresented, value))
        Q_EMIT isActionMenuPresentedChanged();
}

void AccountViewState::setTranslationSearchText(const QString &value)
{
    if (assign(m_translationSearchText, value))
        Q_EMIT translationSearchTextChanged();
}

void AccountViewState::setColumnVisibility(quendel::ColumnVisibility value)
{
    if (assign(m_columnVisibility, value))
        Q_EMIT columnVisibilityChanged();
}

// The controller keeps this equal to the shell state's selection. When the echo of a change
// returns with the value already stored, assign returns false and the exchange ends on this side.
void AccountViewState::setSidebarSelection(const std::optional<quendel::SidebarSelection> &value)
{
    if (assign(m_sidebarSelection, value))
        Q_EMIT sidebarSelectionChanged();
}

void AccountViewState::setTranscriptPromptTextHeight(qreal value)
{
    if (assign(m_transcriptPromptTextHeight, value))
        Q_EMIT transcriptPromptTextHeightChanged();
}

void AccountViewState::setTranscriptTopScrollRequest(int value)
{
    if (assign(m_transcriptTopScrollRequest, value))
        Q_EMIT transcriptTopScrollRequestChanged();
}

void AccountViewState::setRenamingTranscript(const std::optional<quendel::TranscriptSummary> &value)
{
    if (assign(m_renamingTranscript, value))
        Q_EMIT renamingTranscriptChanged();
}

void AccountViewState::setDeleteConfirmationTranscript(const std::optional<quendel::TranscriptSummary> &value)
{
    if (assign(m_deleteConfirmationTranscript, value))
        Q_EMIT deleteConfirmationTranscriptChanged();
}

void AccountViewState::setCollectionEditorDraft(const std::optional<quendel::CollectionEditorDraft> &value)
{
    if (assign(m_collectionEditorDraft, value))
        Q_EMIT collectionEditorDraftChanged();
}

void AccountViewState::setTranscriptFeedbackDraft(const std::optional<quendel::TranscriptFeedbackDraft> &value)
{
    if (assign(m_transcriptFeedbackDraft, value))
        Q_EMIT transcriptFeedbackDraftChanged();
}

// Passing a second draft while one is set replaces it with a single signal; there is no need to
// clear it in between.
void AccountViewState::setTranscriptDetailsDraft(const std::optional<quendel::TranscriptDetailsDraft> &value)
{
    if (assign(m_transcriptDetailsDraft, value))
        Q_EMIT transcriptDetailsDraftChanged();
}

} // namespace quendel
