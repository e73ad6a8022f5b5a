/*
 * Combines the user's choice with the texts of the library model and derives what the reader
 * shows, what its actions act on and whether a text is still being prepared. The library signals
 * connected in the constructor all pass through followArrivingTexts() and end in changed(), after
 * which listeners ask the getters again. Derived values are computed on request; only the frozen
 * copy, the last seen texts and the joined text are stored. captureProcessingSource() has to run
 * before a new choice is recorded, since it does nothing once that choice is pending.
 */
#include "transcripts/readerpane/transcriptreaderstate.h"

#include "core/localizedtext.h"
#include "transcripts/library/transcriptlistviewmodel.h"
#include "transcripts/library/transcriptpermission.h"

namespace quendel {

QString untranslatedTitle()
{
    return localizedText(QStringLiteral("transcript.translation.action"), QStringLiteral("Translate"));
}

TranscriptReaderState::TranscriptReaderState(TranscriptListViewModel &library, QObject *parent)
    : QObject(parent)
    , m_library(library)
    , m_selectedTranslation(untranslatedTitle())
{
    using Model = TranscriptListViewModel;
    // The signals share one type, so a single loop can connect them. Arrivals are handled before
    // changed() goes out, so listeners to changed() already find the raised scroll request.
    for (auto signal : {&Model::selectedTranscriptDetailChanged, &Model::isDetailLoadingChanged,
                        &Model::summaryTextChanged, &Model::translationTextChanged, &Model::actionTextChanged,
                        &Model::translationUtterancesChanged, &Model::isSummaryLoadingChanged,
                        &Model::isTranslationLoadingChanged, &Model::isActionLoadingChanged,
                        &Model::selectedTranscriptIdChanged, &Model::detailErrorMessageChanged}) {
        connect(&library, signal, this, [this] {
            followArrivingTexts();
            Q_EMIT changed();
        });
    }
    // Texts the library already holds at construction are the baseline. Without it, the first
    // signal after a choice could take an old text for a new one and scroll.
    m_lastSummary = summaryDisplayText();
    m_lastTranslation = trimmedModelText(library.translationText());
    m_lastAction = trimmedModelText(library.actionText());
}

void TranscriptReaderState::setSummaryVisible(bool visible)
{
    if (m_isSummaryVisible == visible)
        return;
    m_isSummaryVisible = visible;
    // A summary that already exists will not arrive later, so the scroll is requested here. One
    // still being prepared scrolls through followArrivingTexts() when its text comes.
    if (visible && summaryDisplayText())
        requestScrollToTop();
    Q_EMIT changed();
}

void TranscriptReaderState::setUtterancesVisible(bool visible)
{
    if (m_isUtterancesVisible == visible)
        return;
    m_isUtterancesVisible = visible;
    Q_EMIT changed();
}

void TranscriptReaderState::setSelectedTranslation(const QString &label, const std::optional<QString> &code,
                                                   std::optional<TranscriptTranslationType> type)
{
    // Unlike the other setters, this one has no check for an unchanged value, so choosing the same
    // translation again emits changed() again.
    m_selectedTranslation = label;
    m_selectedTranslationCode = code;
    // A type has meaning only with a code. Without a code it is dropped, so the pair never says
    // "utterance translation" for the untranslated text.
    m_selectedTranslationType = code ? type : std::nullopt;
    Q_EMIT changed();
}

void TranscriptReaderState::setSelectedActionKind(const std::optional<TranscriptAIAction> &action)
{
    if (m_selectedActionKind == action)
        return;
    m_selectedActionKind = action;
    Q_EMIT changed();
}

void TranscriptReaderState::requestScrollToTop()
{
    // A counter rather than a flag keeps two requests in a row apart: going from 3 to 4 to 5 is
    // two requests, and nobody has to reset it.
    ++m_transcriptTopScrollRequest;
    Q_EMIT transcriptTopScrollRequestChanged();
}

// A text has arrived when it is not blank, differs from the last one seen and its choice is
// active. With "A" seen last, "B" scrolls, while a signal that leaves "A" in place does not. A
// cleared text is remembered as none, so the same "A" coming back after it counts as new.
void TranscriptReaderState::followArrivingTexts()
{
    const auto summary = summaryDisplayText();
    const auto translation = trimmedModelText(m_library.translationText());
    const auto action = trimmedModelText(m_library.actionText());
    const bool summaryArrived = summary && summary != m_lastSummary && m_isSummaryVisible;
    const bool translationArrived = translation && translation != m_lastTranslation && m_selectedTranslationCode;
    const bool actionArrived = action && action != m_lastAction && m_selectedActionKind;
    // Remembered even when the choice is off. Otherwise a text that came in unseen would scroll
    // the reader at some later, unrelated signal.
    m_lastSummary = summary;
    m_lastTranslation = translation;
    m_lastAction = action;
    if (summaryArrived || translationArrived || actionArrived)
        requestScrollToTop();
}

bool TranscriptReaderState::hasLoadedDetail() const
{
    const auto &detail = m_library.selectedTranscriptDetail();
    return detail && !m_library.isDetailLoading();
}

std::optional<QString> TranscriptReaderState::summaryDisplayText() const
{
    // The library's own summary text wins. A blank one counts as missing and gives way to the
    // summary stored with the detail.
    if (auto summary = trimmedModelText(m_library.summaryText()))
        return summary;
    const auto &detail = m_library.selectedTranscriptDetail();
    return detail ? trimmedModelText(detail->summary) : std::nullopt;
}

// A running load counts only while its choice is active, so work in the background leaves the
// reader as it is. With several loads running, translation is reported first. A summary has no
// kind of its own and is reported as Action.
TranscriptProcessingKind TranscriptReaderState::currentProcessingKind() const
{
    if (m_selectedTranslationCode && m_library.isTranslationLoading())
        return TranscriptProcessingKind::Translation;
    if (m_selectedActionKind && m_library.isActionLoading())
        return TranscriptProcessingKind::Action;
    if (m_isSummaryVisible && m_library.isSummaryLoading())
        return TranscriptProcessingKind::Action;
    return TranscriptProcessingKind::None;
}

bool TranscriptReaderState::isSelectedContentPending() const
{
    // With nothing chosen the transcript's own text is shown, which is never pending, whatever
    // loads are running.
    if (!m_isSummaryVisible && !m_selectedTranslationCode && !m_selectedActionKind)
        return false;
    if (currentProcessingKind() != TranscriptProcessingKind::None)
        return true;
    // No load is running for the choice here, so the text itself decides. This keeps the choice
    // pending between recording it and the start of its load.
    if (m_selectedActionKind)
        return !trimmedModelText(m_library.actionText());
    if (m_selectedTranslationCode)
        return !trimmedModelText(m_library.translationText());
    return !summaryDisplayText();
}

// Tries action, summary, then translation, and skips each one whose text is blank. With an action
// chosen but blank and a visible summary that has text, the summary is returned. The transcript's
// display text comes last, and an empty string when there is no detail.
QString TranscriptReaderState::displayedReaderText() const
{
    if (m_selectedActionKind) {
        if (auto action = trimmedModelText(m_library.actionText()))
            return *action;
    }
    if (m_isSummaryVisible) {
        if (auto summary = summaryDisplayText())
            return *summary;
    }
    if (m_selectedTranslationCode) {
        if (auto translation = trimmedModelText(m_library.translationText()))
            return *translation;
    }
    const auto &detail = m_library.selectedTranscriptDetail();
    return detail ? detail->displayText() : QString();
}

QList<TranscriptUtterance> TranscriptReaderState::displayedUtterances() const
{
    // Checked before the utterance switch, so translated utterances are returned even while the
    // utterance view is off. The list may be empty.
    if (m_selectedTranslationCode && m_selectedTranslationType == TranscriptTranslationType::Utterances)
        return m_library.translationUtterances();
    if (!m_isUtterancesVisible)
        return {};
    const auto &detail = m_library.selectedTranscriptDetail();
    return detail ? detail->utterances() : QList<TranscriptUtterance>();
}

// The list holds one entry even without a detail, then with empty text, so a caller never gets an
// empty list.
QList<TranscriptUtterance> TranscriptReaderState::plainTextUtterance() const
{
    const auto &detail = m_library.selectedTranscriptDetail();
    return {TranscriptUtterance{QString(), detail ? detail->displayText() : QString(), std::nullopt, std::nullopt}};
}

// Chosen texts are tried in the same order as in displayedReaderText(), so the target carries the
// text that method returns. The string passed first tells the kinds of content apart.
std::optional<TranscriptContentTarget> TranscriptReaderState::selectedContentTarget() const
{
    const auto &detail = m_library.selectedTranscriptDetail();
    if (!detail || isSelectedContentPending())
        return std::nullopt;
    if (m_selectedActionKind) {
        if (auto action = trimmedModelText(m_library.actionText()))
            return makeTranscriptContentTarget(transcriptAIActionRawValue(*m_selectedActionKind), *action, *detail);
    }
    if (m_isSummaryVisible) {
        if (auto summary = summaryDisplayText())
            return makeTranscriptContentTarget(QStringLiteral("summary"), *summary, *detail);
    }
    if (m_selectedTranslationCode) {
        if (auto translation = trimmedModelText(m_library.translationText()))
            return makeTranscriptContentTarget(QStringLiteral("translate"), *translation, *detail);
    }
    const QList<TranscriptUtterance> utterances = displayedUtterances();
    if (!utterances.isEmpty()) {
        // The transcript's own joined text is built once with its speakers, which the reader shows too.
        const QString text = m_selectedTranslationCode ? joinedText(utterances) : detail->utteranceContent().displayText;
        return makeTranscriptContentTarget(QStringLiteral("utterances"), text, *detail);
    }
    // No utterances to show, for example with the utterance view switched off, so the target is
    // the transcript's display text.
    return makeTranscriptContentTarget(QStringLiteral("formatted_text"), detail->displayText(), *detail);
}

QString TranscriptReaderState::joinedText(const QList<TranscriptUtterance> &utterances) const
{
    // Lists share their data until one is changed, so the same data is the same utterances.
    if (utterances.constData() != m_joinedUtterances.constData() || utterances.size() != m_joinedUtterances.size()) {
        m_joinedText = joinedUtteranceText(utterances);
        m_joinedUtterances = utterances;
    }
    return m_joinedText;
}

void TranscriptReaderState::captureProcessingSource()
{
    if (isSelectedContentPending() || !hasLoadedDetail())
        return;
    m_processingSourceUtterances = displayedUtterances();
    // An empty list with nothing chosen means the transcript shows as plain text, which is frozen
    // as one utterance. With a summary, translation or action chosen the list stays as it is, and
    // the frozen text carries the content.
    if (m_processingSourceUtterances.isEmpty() && !m_isSummaryVisible && !m_selectedTranslationCode
        && !m_selectedActionKind)
        m_processingSourceUtterances = plainTextUtterance();
    m_processingSourceText = displayedReaderText();
    Q_EMIT changed();
}

void TranscriptReaderState::resetTranslation()
{
    // The choice is dropped before the library's text. In the other order, a signal sent while
    // clearing would find a code without a text, and isSelectedContentPending() would report the
    // translation as pending.
    setSelectedTranslation(untranslatedTitle(), std::nullopt, std::nullopt);
    m_library.clearTranslation();
}

namespace {

// Looks at the loaded detail alone. Without one it passes on no access at all, and
// grantsPermission() decides what that means.
bool detailGrants(const TranscriptListViewModel &library, TranscriptPermission permission)
{
    const auto &detail = library.selectedTranscriptDetail();
    return grantsPermission(detail ? detail->access : std::nullopt, permission);
}

// Falls back to the access in the selected list entry, so translating and summarizing can be
// judged before the detail is there. With neither a detail nor an entry the answer is yes.
bool selectionGrants(const TranscriptListViewModel &library, TranscriptPermission permission)
{
    if (const auto &detail = library.selectedTranscriptDetail())
        return grantsPermission(detail->access, permission);
    if (const auto &summary = library.selectedTranscriptSummary())
        return grantsPermission(summary->access, permission);
    return true;
}

} // namespace

bool TranscriptReaderState::canRateSelectedTranscript() const
{
    return detailGrants(m_library, &TranscriptEffectivePermissions::rate);
}

bool TranscriptReaderState::canEditSelectedTranscript() const
{
    return detailGrants(m_library, &TranscriptEffectivePermissions::edit);
}

bool TranscriptReaderState::canTranslateSelectedTranscript() const
{
    return selectionGrants(m_library, &TranscriptEffectivePermissions::translate);
}

bool TranscriptReaderState::canSummarizeSelectedTranscript() const
{
    return selectionGrants(m_library, &TranscriptEffectivePermissions::summarize);
}

} // namespace quendel
