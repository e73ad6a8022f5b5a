/*
 * Answers what the reader shows by combining the window state, the reader state and the list
 * model. The choice flows one way, from the window state into the reader through followChoice().
 * Text, pending state and target are then read back from the reader, while rows and export
 * selections are worked out here from the window state and the list model. No result is stored in
 * this class, so each call reflects the state at that moment.
 */
#include "window/displayedtranscriptcontent.h"

#include "api/models/transcriptsummary.h"
#include "transcripts/library/transcriptaiactiontexts.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"
#include "transcripts/readerpane/transcriptreaderstate.h"
#include "window/accountviewstate.h"

namespace quendel {

DisplayedTranscriptContent::DisplayedTranscriptContent(AccountViewState &state, TranscriptReaderState &reader,
                                                       TranscriptListViewModel &list, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_reader(reader)
    , m_list(list)
{
    // The pane reads its own state: it follows the window's choice, so the two compute the same.
    for (auto signal : {&AccountViewState::selectedTranslationChanged, &AccountViewState::selectedTranslationCodeChanged,
                        &AccountViewState::selectedTranslationTypeChanged, &AccountViewState::selectedActionKindChanged})
        connect(&state, signal, this, &DisplayedTranscriptContent::followChoice);
    connect(&state, &AccountViewState::transcriptTopScrollRequestChanged, &reader,
            &TranscriptReaderState::requestScrollToTop);
    // The signals report later changes only; this call copies the choice that already stands.
    followChoice();
}

// Copies the whole choice whichever signal fired, because setters such as those in
// resetTranslation() change one value at a time and the reader has to end on the final
// combination.
void DisplayedTranscriptContent::followChoice()
{
    m_reader.setSelectedTranslation(m_state.selectedTranslation(), m_state.selectedTranslationCode(),
                                    m_state.selectedTranslationType());
    m_reader.setSelectedActionKind(m_state.selectedActionKind());
}

QString DisplayedTranscriptContent::displayedReaderText() const
{
    return m_reader.displayedReaderText();
}

bool DisplayedTranscriptContent::isSelectedContentPending() const
{
    return m_reader.isSelectedContentPending();
}

std::optional<TranscriptContentTarget> DisplayedTranscriptContent::selectedContentTarget() const
{
    return m_reader.selectedContentTarget();
}

QList<TranscriptUtterance> DisplayedTranscriptContent::displayedUtterances() const
{
    // Tested before the rows switch, so an utterance translation gives its rows even while rows
    // are off. An empty translated list is returned as it is, without falling back to the original
    // rows.
    if (m_state.selectedTranslationCode() && m_state.selectedTranslationType() == TranscriptTranslationType::Utterances)
        return m_list.translationUtterances();
    if (!m_state.isUtterancesVisible())
        return {};
    // The state's own list wins; the detail's utterances serve only while that list is empty.
    if (!m_state.originalUtterances().isEmpty())
        return m_state.originalUtterances();
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    return detail ? detail->utterances() : QList<TranscriptUtterance>();
}

QList<TranscriptUtterance> DisplayedTranscriptContent::passageUtterances() const
{
    // The state can hold utterances of its own, so the missing detail has to be checked before
    // displayedUtterances() is asked.
    if (!m_list.selectedTranscriptDetail())
        return {};
    QList<TranscriptUtterance> shown = displayedUtterances();
    if (!shown.isEmpty())
        return shown;
    // The whole-text fallback is for the original transcript alone. A summary, AI output or
    // plain-text translation without rows gives an empty list, so that passage positions are not
    // taken from a text other than the one shown. Rows that are switched on but empty also reach
    // the fallback.
    const bool plainView =
        !m_state.isSummaryVisible() && !m_state.selectedTranslationCode() && !m_state.selectedActionKind();
    return plainView ? m_reader.plainTextUtterance() : QList<TranscriptUtterance>();
}

std::optional<ExportSelection> DisplayedTranscriptContent::exportSelection(const TranscriptSummary &transcript,
                                                                          TranscriptExportDestination destination) const
{
    // The permission is read from the transcript passed in, which need not be the loaded one.
    if (!grantsPermission(transcript.access, &TranscriptEffectivePermissions::exportTranscript))
        return std::nullopt;
    QString contentType = QStringLiteral("formatted_text");
    QString language = QStringLiteral("default");
    const std::optional<TranscriptDetail> &detail = m_list.selectedTranscriptDetail();
    // Another transcript than the loaded one is exported as its plain text.
    if (detail && detail->uuid == transcript.uuid) {
        // Pending content blocks the export of the loaded transcript only; another transcript does
        // not depend on the choice made in the reader.
        if (isSelectedContentPending())
            return std::nullopt;
        // The order decides which choice wins when several are set: AI output, summary,
        // translation, rows. A plain-text translation to "de" exports as "formatted_text" in "de",
        // an utterance translation as "utterances" in "de". An AI output or summary keeps the
        // language "default" even if a translation code is set.
        if (const std::optional<TranscriptAIAction> &action = m_state.selectedActionKind()) {
            contentType = transcriptAIActionRawValue(*action);
        } else if (m_state.isSummaryVisible()) {
            contentType = QStringLiteral("summary");
        } else if (const std::optional<QString> &code = m_state.selectedTranslationCode()) {
            if (m_state.selectedTranslationType() == TranscriptTranslationType::Utterances)
                contentType = QStringLiteral("utterances");
            language = *code;
        } else if (m_state.isUtterancesVisible()) {
            contentType = QStringLiteral("utterances");
        }
    }
    return ExportSelection{transcript.uuid, transcript.displayTitle(), contentType, language, destination};
}

void DisplayedTranscriptContent::openExport(const TranscriptSummary &transcript, TranscriptExportDestination destination)
{
    // When there is nothing to export, the state's current selection stays untouched.
    if (std::optional<ExportSelection> selection = exportSelection(transcript, destination))
        m_state.setExportSelection(std::move(selection));
}

void DisplayedTranscriptContent::captureProcessingSource()
{
    // Returning here keeps the earlier capture in both the reader and the window state.
    if (isSelectedContentPending() || !m_reader.hasLoadedDetail())
        return;
    // The reader has to capture first, since the two setters below copy its result into the window
    // state.
    m_reader.captureProcessingSource();
    m_state.setProcessingSourceUtterances(m_reader.processingSourceUtterances());
    m_state.setProcessingSourceText(m_reader.processingSourceText());
}

// Clears the window state as well as the list model: a code left behind would keep
// exportSelection() and displayedUtterances() on the translation.
void DisplayedTranscriptContent::resetTranslation()
{
    m_state.setSelectedTranslation(untranslatedTitle());
    m_state.setSelectedTranslationCode(std::nullopt);
    m_state.setSelectedTranslationType(std::nullopt);
    m_list.clearTranslation();
}

} // namespace quendel
