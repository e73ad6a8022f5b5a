/*
 * Holds the signed-in window's state as a flat set of observable properties, with no logic that
 * ties one to another. A caller writes through a setter, a changed value is stored and signalled,
 * and observers read it through the getter and decide what else must change. Optional properties
 * stand for things that may be absent, such as an open sheet or a waiting citation, and the empty
 * value means none. Related properties are set one at a time, so an observer of the first change
 * can still see the old value of the second.
 */
#pragma once

#include "window/accountviewrecords.h"

#include <QObject>
#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The main window's own state: what it shows, which sheet is up, what waits for a later
/// change. Each property signals only a real change; the window's observers watch these.
class AccountViewState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isFindFocused READ isFindFocused WRITE setFindFocused NOTIFY isFindFocusedChanged)
    Q_PROPERTY(bool isCommandPalettePresented READ isCommandPalettePresented WRITE setCommandPalettePresented NOTIFY isCommandPalettePresentedChanged)
    Q_PROPERTY(bool isFindPresented READ isFindPresented WRITE setFindPresented NOTIFY isFindPresentedChanged)
    Q_PROPERTY(QString findQuery READ findQuery WRITE setFindQuery NOTIFY findQueryChanged)
    Q_PROPERTY(std::optional<QString> findSpeaker READ findSpeaker WRITE setFindSpeaker NOTIFY findSpeakerChanged)
    Q_PROPERTY(QList<quendel::TranscriptPassage> findMatches READ findMatches WRITE setFindMatches NOTIFY findMatchesChanged)
    Q_PROPERTY(int findMatchIndex READ findMatchIndex WRITE setFindMatchIndex NOTIFY findMatchIndexChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptNavigationRequest> passageNavigation READ passageNavigation WRITE setPassageNavigation NOTIFY passageNavigationChanged)
    Q_PROPERTY(std::optional<quendel::AskCitation> pendingCitation READ pendingCitation WRITE setPendingCitation NOTIFY pendingCitationChanged)
    Q_PROPERTY(QList<quendel::TranscriptBookmark> bookmarks READ bookmarks WRITE setBookmarks NOTIFY bookmarksChanged)
    Q_PROPERTY(bool isRecentExpanded READ isRecentExpanded WRITE setRecentExpanded NOTIFY isRecentExpandedChanged)
    Q_PROPERTY(qreal transcriptPanelWidth READ transcriptPanelWidth WRITE setTranscriptPanelWidth NOTIFY transcriptPanelWidthChanged)
    Q_PROPERTY(bool didLoad READ didLoad WRITE setDidLoad NOTIFY didLoadChanged)
    Q_PROPERTY(bool isUserMenuPresented READ isUserMenuPresented WRITE setUserMenuPresented NOTIFY isUserMenuPresentedChanged)
    Q_PROPERTY(bool isSummaryVisible READ isSummaryVisible WRITE setSummaryVisible NOTIFY isSummaryVisibleChanged)
    Q_PROPERTY(bool isUtterancesVisible READ isUtterancesVisible WRITE setUtterancesVisible NOTIFY isUtterancesVisibleChanged)
    Q_PROPERTY(quendel::TranscriptDisplayModePreference transcriptDisplayModePreference READ transcriptDisplayModePreference WRITE setTranscriptDisplayModePreference NOTIFY transcriptDisplayModePreferenceChanged)
    Q_PROPERTY(QList<quendel::TranscriptUtterance> originalUtterances READ originalUtterances WRITE setOriginalUtterances NOTIFY originalUtterancesChanged)
    Q_PROPERTY(QList<quendel::TranscriptUtterance> processingSourceUtterances READ processingSourceUtterances WRITE setProcessingSourceUtterances NOTIFY processingSourceUtterancesChanged)
    Q_PROPERTY(QString processingSourceText READ processingSourceText WRITE setProcessingSourceText NOTIFY processingSourceTextChanged)
    Q_PROPERTY(std::optional<quendel::AskCitation> pendingAskSource READ pendingAskSource WRITE setPendingAskSource NOTIFY pendingAskSourceChanged)
    Q_PROPERTY(std::optional<quendel::PendingSourcePlayback> pendingSourcePlayback READ pendingSourcePlayback WRITE setPendingSourcePlayback NOTIFY pendingSourcePlaybackChanged)
    Q_PROPERTY(QString transcriptPrompt READ transcriptPrompt WRITE setTranscriptPrompt NOTIFY transcriptPromptChanged)
    Q_PROPERTY(QString selectedTranslation READ selectedTranslation WRITE setSelectedTranslation NOTIFY selectedTranslationChanged)
    Q_PROPERTY(std::optional<quendel::ExportSelection> exportSelection READ exportSelection WRITE setExportSelection NOTIFY exportSelectionChanged)
    Q_PROPERTY(std::optional<QString> selectedTranslationCode READ selectedTranslationCode WRITE setSelectedTranslationCode NOTIFY selectedTranslationCodeChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptTranslationType> selectedTranslationType READ selectedTranslationType WRITE setSelectedTranslationType NOTIFY selectedTranslationTypeChanged)
    Q_PROPERTY(bool isTranslateMenuPresented READ isTranslateMenuPresented WRITE setTranslateMenuPresented NOTIFY isTranslateMenuPresentedChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptAIAction> selectedActionKind READ selectedActionKind WRITE setSelectedActionKind NOTIFY selectedActionKindChanged)
    Q_PROPERTY(QList<quendel::GeneratedTranscriptTab> generatedTranscriptTabs READ generatedTranscriptTabs WRITE setGeneratedTranscriptTabs NOTIFY generatedTranscriptTabsChanged)
    Q_PROPERTY(bool isActionMenuPresented READ isActionMenuPresented WRITE setActionMenuPresented NOTIFY isActionMenuPresentedChanged)
    Q_PROPERTY(QString translationSearchText READ translationSearchText WRITE setTranslationSearchText NOTIFY translationSearchTextChanged)
    Q_PROPERTY(quendel::ColumnVisibility columnVisibility READ columnVisibility WRITE setColumnVisibility NOTIFY columnVisibilityChanged)
    Q_PROPERTY(std::optional<quendel::SidebarSelection> sidebarSelection READ sidebarSelection WRITE setSidebarSelection NOTIFY sidebarSelectionChanged)
    Q_PROPERTY(qreal transcriptPromptTextHeight READ transcriptPromptTextHeight WRITE setTranscriptPromptTextHeight NOTIFY transcriptPromptTextHeightChanged)
    Q_PROPERTY(int transcriptTopScrollRequest READ transcriptTopScrollRequest WRITE setTranscriptTopScrollRequest NOTIFY transcriptTopScrollRequestChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptSummary> renamingTranscript READ renamingTranscript WRITE setRenamingTranscript NOTIFY renamingTranscriptChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptSummary> deleteConfirmationTranscript READ deleteConfirmationTranscript WRITE setDeleteConfirmationTranscript NOTIFY deleteConfirmationTranscriptChanged)
    Q_PROPERTY(std::optional<quendel::CollectionEditorDraft> collectionEditorDraft READ collectionEditorDraft WRITE setCollectionEditorDraft NOTIFY collectionEditorDraftChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptFeedbackDraft> transcriptFeedbackDraft READ transcriptFeedbackDraft WRITE setTranscriptFeedbackDraft NOTIFY transcriptFeedbackDraftChanged)
    Q_PROPERTY(std::optional<quendel::TranscriptDetailsDraft> transcriptDetailsDraft READ transcriptDetailsDraft WRITE setTranscriptDetailsDraft NOTIFY transcriptDetailsDraftChanged)
public:
    // A parent, if given, deletes the state together with itself; without one the holder must do
    // so, as the controller does through its unique_ptr.
    explicit AccountViewState(QObject *parent = nullptr);

    /// Keyboard focus is in the find field.
    bool isFindFocused() const { return m_isFindFocused; }
    // Records where the focus is; the setter itself moves no focus.
    void setFindFocused(bool value);
    /// The command palette is shown.
    bool isCommandPalettePresented() const { return m_isCommandPalettePresented; }
    void setCommandPalettePresented(bool value);
    /// The find bar is shown.
    bool isFindPresented() const { return m_isFindPresented; }
    // Changes the flag alone. The query, the speaker and the matches keep their values, so hiding
    // the bar clears none of them.
    void setFindPresented(bool value);
    /// Text of the find field.
    const QString & findQuery() const { return m_findQuery; }
    // Starts no search. The matches and the index still belong to the earlier query until their
    // own setters are called.
    void setFindQuery(const QString &value);
    /// The speaker the find is limited to.
    const std::optional<QString> & findSpeaker() const { return m_findSpeaker; }
    // An empty optional lifts the limit. It differs from an optional that holds an empty string,
    // so going from one to the other emits.
    void setFindSpeaker(const std::optional<QString> &value);
    /// Current find matches.
    const QList<quendel::TranscriptPassage> & findMatches() const { return m_findMatches; }
    // Replaces the whole list and leaves findMatchIndex as it was. When a list of 5 with index 4
    // gives way to a list of 2, the index reads 4 until it is set again, so a slot on this signal
    // must check the range before it uses the index.
    void setFindMatches(const QList<quendel::TranscriptPassage> &value);
    /// Index of the current match.
    int findMatchIndex() const { return m_findMatchIndex; }
    // Takes the number as given, without clamping or wrapping; the caller keeps it within the
    // current matches.
    void setFindMatchIndex(int value);
    /// Scrolls the reader to a passage and flashes it.
    const std::optional<quendel::TranscriptNavigationRequest> & passageNavigation() const { return m_passageNavigation; }
    // A request equal to the stored one emits nothing. To go to the same passage twice, the second
    // request must compare unequal to the first, or the property must be cleared in between.
    void setPassageNavigation(const std::optional<quendel::TranscriptNavigationRequest> &value);
    /// A citation whose transcript is opening; the reader goes to it once shown.
    const std::optional<quendel::AskCitation> & pendingCitation() const { return m_pendingCitation; }
    // Only parks the citation. It stays until an empty optional is set, and while it stays,
    // setting an equal citation gives no signal.
    void setPendingCitation(const std::optional<quendel::AskCitation> &value);
    /// Passage bookmarks of the displayed reader view.
    const QList<quendel::TranscriptBookmark> & bookmarks() const { return m_bookmarks; }
    // The list belongs to one reader view, and this class does not know when the view changes, so
    // whoever switches views also has to supply the list for the new one.
    void setBookmarks(const QList<quendel::TranscriptBookmark> &value);
    /// The library panel's transcript list is expanded.
    bool isRecentExpanded() const { return m_isRecentExpanded; }
    void setRecentExpanded(bool value);
    /// The reader panel's measured width; 900 until measured.
    qreal transcriptPanelWidth() const { return m_transcriptPanelWidth; }
    // A first measurement of exactly 900 equals the start value and emits nothing, so the signal
    // cannot serve as proof that the panel has been measured.
    void setTranscriptPanelWidth(qreal value);
    /// The start-up load has run.
    bool didLoad() const { return m_didLoad; }
    // Setting true again emits nothing, so an observer hears of the load once, as long as the flag
    // is not set back to false.
    void setDidLoad(bool value);
    /// The account popover is shown.
    bool isUserMenuPresented() const { return m_isUserMenuPresented; }
    void setUserMenuPresented(bool value);
    /// The reader shows the summary.
    bool isSummaryVisible() const { return m_isSummaryVisible; }
    // Leaves isUtterancesVisible alone. Going from speaker rows to the summary takes a call to
    // each setter, and between the two calls both flags can be true or both false, depending on
    // the order.
    void setSummaryVisible(bool value);
    /// The reader shows speaker rows.
    bool isUtterancesVisible() const { return m_isUtterancesVisible; }
    void setUtterancesVisible(bool value);
    /// Plain text or speaker rows, as the user chose.
    quendel::TranscriptDisplayModePreference transcriptDisplayModePreference() const { return m_transcriptDisplayModePreference; }
    // Stores the preference without deriving isUtterancesVisible from it; that flag has to be
    // brought into line by a separate call.
    void setTranscriptDisplayModePreference(quendel::TranscriptDisplayModePreference value);
    /// The displayed transcript's utterances, untranslated.
    const QList<quendel::TranscriptUtterance> & originalUtterances() const { return m_originalUtterances; }
    // The caller must pass the untranslated rows, also while a translation is on screen; nothing
    // here tells the two apart.
    void setOriginalUtterances(const QList<quendel::TranscriptUtterance> &value);
    /// The utterances shown when a translation or AI output was asked for.
    const QList<quendel::TranscriptUtterance> & processingSourceUtterances() const { return m_processingSourceUtterances; }
    // Forms a pair with processingSourceText, taken at the same moment but set by a separate call.
    // A slot on the first of the two signals can still find the other half from the earlier
    // request.
    void setProcessingSourceUtterances(const QList<quendel::TranscriptUtterance> &value);
    /// The text shown at that moment.
    const QString & processingSourceText() const { return m_processingSourceText; }
    void setProcessingSourceText(const QString &value);
    /// A citation in another workspace, opened once the switch has happened.
    const std::optional<quendel::AskCitation> & pendingAskSource() const { return m_pendingAskSource; }
    // Waits for a different event than pendingCitation does: this one for the workspace switch,
    // that one for the transcript to be shown. Setting one does not clear the other.
    void setPendingAskSource(const std::optional<quendel::AskCitation> &value);
    /// A position to seek to once that transcript's audio knows its duration.
    const std::optional<quendel::PendingSourcePlayback> & pendingSourcePlayback() const { return m_pendingSourcePlayback; }
    // Starts no playback and does not check which transcript is selected. The position is kept
    // until it is replaced or cleared, so whoever applies it or gives it up has to set the empty
    // value.
    void setPendingSourcePlayback(const std::optional<quendel::PendingSourcePlayback> &value);
    /// Text of the transcript chat composer.
    const QString & transcriptPrompt() const { return m_transcriptPrompt; }
    // Keeps the text exactly as given, spaces and line breaks included. The measured height is a
    // property of its own and does not follow from this call.
    void setTranscriptPrompt(const QString &value);
    /// Label of the translation menu.
    const QString & selectedTranslation() const { return m_selectedTranslation; }
    // This is display text only; the language code and the form are kept apart from it. An empty
    // string is stored as it is and does not bring back the label the constructor looked up.
    void setSelectedTranslation(const QString &value);
    /// Presents the export sheet.
    const std::optional<quendel::ExportSelection> & exportSelection() const { return m_exportSelection; }
    // Clearing this does not tell the controller that the user closed the sheet; noteExportClosed
    // does, and it needs the selection. Since the getter returns a reference to the field, copy
    // the selection before clearing, or the reference will show an empty optional.
    void setExportSelection(const std::optional<quendel::ExportSelection> &value);
    /// Language of the shown translation; none for the original.
    const std::optional<QString> & selectedTranslationCode() const { return m_selectedTranslationCode; }
    // The code, the form and the label change through three calls. On a switch of language, a slot
    // on the first signal can see the new code beside the old label, so one that needs all three
    // should not act until the last has been set.
    void setSelectedTranslationCode(const std::optional<QString> &value);
    /// Form of the shown translation.
    const std::optional<quendel::TranscriptTranslationType> & selectedTranslationType() const { return m_selectedTranslationType; }
    // Not cleared along with the language code: returning to the original takes a call to both
    // setters.
    void setSelectedTranslationType(const std::optional<quendel::TranscriptTranslationType> &value);
    /// The translation popover is shown.
    bool isTranslateMenuPresented() const { return m_isTranslateMenuPresented; }
    void setTranslateMenuPresented(bool value);
    /// The AI output shown.
    const std::optional<quendel::TranscriptAIAction> & selectedActionKind() const { return m_selectedActionKind; }
    // Moving from one action straight to another emits once. The tab list is not consulted, so the
    // caller sees to it that a tab for the action exists where one is expected.
    void setSelectedActionKind(const std::optional<quendel::TranscriptAIAction> &value);
    /// The open generated-content tabs.
    const QList<quendel::GeneratedTranscriptTab> & generatedTranscriptTabs() const { return m_generatedTranscriptTabs; }
    // The getter gives a const reference, so opening or closing a tab means copying the list,
    // editing the copy and passing it here. That yields one signal for the whole edit, however
    // many tabs it touched.
    void setGeneratedTranscriptTabs(const QList<quendel::GeneratedTranscriptTab> &value);
    /// The reader header's more-actions popover is shown.
    bool isActionMenuPresented() const { return m_isActionMenuPresented; }
    void setActionMenuPresented(bool value);
    /// Filter text of the translation popover.
    const QString & translationSearchText() const { return m_translationSearchText; }
    // Filters nothing itself, and the text outlives the popover: setTranslateMenuPresented does
    // not reset it.
    void setTranslationSearchText(const QString &value);
    /// The navigation layout's column visibility.
    quendel::ColumnVisibility columnVisibility() const { return m_columnVisibility; }
    void setColumnVisibility(quendel::ColumnVisibility value);
    /// What the window shows.
    const std::optional<quendel::SidebarSelection> & sidebarSelection() const { return m_sidebarSelection; }
    // Changes the selection only. Things tied to the earlier one, such as pending citations, open
    // drafts and find matches, stay set until an observer resets them.
    void setSidebarSelection(const std::optional<quendel::SidebarSelection> &value);
    /// Measured height of the composer's text.
    qreal transcriptPromptTextHeight() const { return m_transcriptPromptTextHeight; }
    void setTranscriptPromptTextHeight(qreal value);
    /// Each increment scrolls the reader to its top.
    int transcriptTopScrollRequest() const { return m_transcriptTopScrollRequest; }
    // Works as a counter, not as a position. Pass the current value plus one: from 0, setting 1
    // emits and scrolls, while setting 1 again is no change and is lost.
    void setTranscriptTopScrollRequest(int value);
    /// Presents the rename sheet.
    const std::optional<quendel::TranscriptSummary> & renamingTranscript() const { return m_renamingTranscript; }
    // Keeps a copy of the summary, so a reload of the transcript list while the sheet is up does
    // not alter this value.
    void setRenamingTranscript(const std::optional<quendel::TranscriptSummary> &value);
    /// Presents the delete confirmation.
    const std::optional<quendel::TranscriptSummary> & deleteConfirmationTranscript() const { return m_deleteConfirmationTranscript; }
    // Asks for the confirmation and deletes nothing. Its copy is separate from the one for
    // renaming, and setting either leaves the other as it was.
    void setDeleteConfirmationTranscript(const std::optional<quendel::TranscriptSummary> &value);
    /// Presents the collection editor.
    const std::optional<quendel::CollectionEditorDraft> & collectionEditorDraft() const { return m_collectionEditorDraft; }
    void setCollectionEditorDraft(const std::optional<quendel::CollectionEditorDraft> &value);
    /// Presents the feedback sheet.
    const std::optional<quendel::TranscriptFeedbackDraft> & transcriptFeedbackDraft() const { return m_transcriptFeedbackDraft; }
    // The sheets have separate properties with no rule between them, so code that wants one at a
    // time must clear the others itself.
    void setTranscriptFeedbackDraft(const std::optional<quendel::TranscriptFeedbackDraft> &value);
    /// Presents the transcript details sheet.
    const std::optional<quendel::TranscriptDetailsDraft> & transcriptDetailsDraft() const { return m_transcriptDetailsDraft; }
    void setTranscriptDetailsDraft(const std::optional<quendel::TranscriptDetailsDraft> &value);

Q_SIGNALS:
    // With a direct connection the slots run before the setter returns. A slot that sets further
    // properties therefore nests their signals inside this one, and later slots of the outer
    // signal already see those newer values.
    void isFindFocusedChanged();
    void isCommandPalettePresentedChanged();
    void isFindPresentedChanged();
    void findQueryChanged();
    void findSpeakerChanged();
    void findMatchesChanged();
    void findMatchIndexChanged();
    void passageNavigationChanged();
    void pendingCitationChanged();
    void bookmarksChanged();
    void isRecentExpandedChanged();
    void transcriptPanelWidthChanged();
    void didLoadChanged();
    void isUserMenuPresentedChanged();
    void isSummaryVisibleChanged();
    void isUtterancesVisibleChanged();
    void transcriptDisplayModePreferenceChanged();
    void originalUtterancesChanged();
    void processingSourceUtterancesChanged();
    void processingSourceTextChanged();
    void pendingAskSourceChanged();
    void pendingSourcePlaybackChanged();
    void transcriptPromptChanged();
    void selectedTranslationChanged();
    void exportSelectionChanged();
    void selectedTranslationCodeChanged();
    void selectedTranslationTypeChanged();
    void isTranslateMenuPresentedChanged();
    void selectedActionKindChanged();
    void generatedTranscriptTabsChanged();
    void isActionMenuPresentedChanged();
    void translationSearchTextChanged();
    void columnVisibilityChanged();
    void sidebarSelectionChanged();
    void transcriptPromptTextHeightChanged();
    void transcriptTopScrollRequestChanged();
    void renamingTranscriptChanged();
    void deleteConfirmationTranscriptChanged();
    void collectionEditorDraftChanged();
    void transcriptFeedbackDraftChanged();
    void transcriptDetailsDraftChanged();

private:
    bool m_isFindFocused = false;
    bool m_isCommandPalettePresented = false;
    bool m_isFindPresented = false;
    QString m_findQuery;
    std::optional<QString> m_findSpeaker;
    QList<quendel::TranscriptPassage> m_findMatches;
    // Zero also while the match list is empty, so the value alone does not show that a match
    // exists.
    int m_findMatchIndex = 0;
    std::optional<quendel::TranscriptNavigationRequest> m_passageNavigation;
    std::optional<quendel::AskCitation> m_pendingCitation;
    QList<quendel::TranscriptBookmark> m_bookmarks;
    bool m_isRecentExpanded = true;
    // Gives code that uses the width a usable number before the first measurement.
    qreal m_transcriptPanelWidth = 900;
    bool m_didLoad = false;
    bool m_isUserMenuPresented = false;
    bool m_isSummaryVisible = false;
    bool m_isUtterancesVisible = false;
    // Neither plain text nor speaker rows is forced until a preference is set.
    quendel::TranscriptDisplayModePreference m_transcriptDisplayModePreference = TranscriptDisplayModePreference::automatic;
    QList<quendel::TranscriptUtterance> m_originalUtterances;
    QList<quendel::TranscriptUtterance> m_processingSourceUtterances;
    QString m_processingSourceText;
    std::optional<quendel::AskCitation> m_pendingAskSource;
    std::optional<quendel::PendingSourcePlayback> m_pendingSourcePlayback;
    QString m_transcriptPrompt;
    // Has no initializer here because the constructor fills it with the localized label.
    QString m_selectedTranslation;
    std::optional<quendel::ExportSelection> m_exportSelection;
    // Empty at the start, which means the original is shown.
    std::optional<QString> m_selectedTranslationCode;
    std::optional<quendel::TranscriptTranslationType> m_selectedTranslationType;
    bool m_isTranslateMenuPresented = false;
    std::optional<quendel::TranscriptAIAction> m_selectedActionKind;
    QList<quendel::GeneratedTranscriptTab> m_generatedTranscriptTabs;
    bool m_isActionMenuPresented = false;
    QString m_translationSearchText;
    quendel::ColumnVisibility m_columnVisibility = ColumnVisibility::All;
    // Starts on the ask selection and not empty, so setting that selection at start-up emits
    // nothing; code that must react to it has to read the value once.
    std::optional<quendel::SidebarSelection> m_sidebarSelection = SidebarSelection::ask();
    // Zero until the text has been measured, so a user of the height needs a minimum of its own.
    qreal m_transcriptPromptTextHeight = 0;
    // Only a difference from the last value matters. Setting it back to 0 after a scroll would
    // count as a change and signal again.
    int m_transcriptTopScrollRequest = 0;
    std::optional<quendel::TranscriptSummary> m_renamingTranscript;
    std::optional<quendel::TranscriptSummary> m_deleteConfirmationTranscript;
    std::optional<quendel::CollectionEditorDraft> m_collectionEditorDraft;
    std::optional<quendel::TranscriptFeedbackDraft> m_transcriptFeedbackDraft;
    std::optional<quendel::TranscriptDetailsDraft> m_transcriptDetailsDraft;
};

} // namespace quendel
