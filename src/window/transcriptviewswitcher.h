#pragma once

#include "api/models/transcriptaiaction.h"
#include "api/models/transcripttranslationtype.h"
#include "ui/navigation/workspacetranscripttabs.h"
#include "window/generatedtranscripttab.h"

#include <QObject>
#include <QString>
#include <optional>

namespace quendel {

class AccountViewState;
class DisplayedTranscriptContent;
class TranscriptListViewModel;
class TranscriptReaderState;

/// Switches the reader between its four views of the selected transcript (the transcript, in
/// speaker rows or not; the summary; one AI output; one translation) and keeps the generated
/// tabs: each AI output or translation asked for gets a tab that stays while the transcript stays
/// selected. Asks the list model for a text only when it does not hold it and is not loading it.
/// Main thread.
class TranscriptViewSwitcher : public QObject {
    Q_OBJECT
public:
    /// All must outlive the switcher.
    TranscriptViewSwitcher(AccountViewState &state, DisplayedTranscriptContent &content, TranscriptReaderState &reader,
                           TranscriptListViewModel &list, QObject *parent = nullptr);

    /// The selected transcript's record (its detail, else its summary) allows it; a record
    /// without access facts allows everything. AI outputs go with summaries.
    bool canSummarizeSelectedTranscript() const;
    bool canTranslateSelectedTranscript() const;
    bool canChatWithSelectedTranscript() const;

    /// The generated tab on display, if any.
    std::optional<GeneratedTranscriptTab> selectedGeneratedTab() const;
    /// What the tab strip shows for the current choice and permissions.
    WorkspaceTranscriptTabs::State tabStripState() const;
    /// The display options offer the speaker-row switch: a loaded detail with some spoken text.
    bool offersSpeakerSwitch() const;

    /// The plain transcript; the find bar and the generated tabs stay as they are.
    void selectTranscriptTab();
    /// The summary, asked for unless it is loading. Needs a loaded detail and the right to summarize.
    void showSummary();
    void selectAIAction(TranscriptAIAction action);
    /// A translation into `code` (none: back to the untranslated text, no tab). Without `type`
    /// the translation keeps the form the reader was in.
    void selectTranslation(const QString &label, const std::optional<QString> &code,
                           std::optional<TranscriptTranslationType> type = std::nullopt);
    /// Shows the generated tab `id` again, through the same path as its menu.
    void selectGeneratedTab(const QString &id);
    /// Closes the tab `id`; closing the one on display returns to the plain transcript.
    void closeGeneratedTab(const QString &id);
    /// Speaker rows on exactly when the plain transcript shows, the user did not turn them off and
    /// some utterance has text.
    void syncUtterancesVisibility();
    /// The "Show speakers and timestamps" switch: turns the rows off, or on over the plain
    /// transcript (leaving a summary, AI output or translation). Needs `offersSpeakerSwitch`.
    void toggleSpeakerRows();

private:
    void openGeneratedTab(const GeneratedTranscriptTab &tab);
    void closeFind();
    void requestScrollToTop();
    /// The selected summary's uuid, else the detail's; empty when neither is known.
    QString selectedTranscriptUUID() const;

    AccountViewState &m_state;
    DisplayedTranscriptContent &m_content;
    TranscriptReaderState &m_reader;
    TranscriptListViewModel &m_list;
};

} // namespace quendel
