#pragma once

#include "api/models/transcriptaiaction.h"
#include "api/models/transcripttranslationtype.h"
#include "api/models/transcriptutterance.h"
#include "transcripts/readerpane/readercontent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quendel {

class TranscriptListViewModel;

/// What the reader shows of the selected transcript: the user's choice (summary, a translation,
/// an AI output, or the transcript itself), the frozen copy shown while a new text is prepared,
/// the requests to scroll to the top, and the content derived from the list model. The window
/// owns one and changes the choice; the pane and its controls read it. Main thread.
class TranscriptReaderState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSummaryVisible READ isSummaryVisible WRITE setSummaryVisible NOTIFY changed)
    Q_PROPERTY(bool isUtterancesVisible READ isUtterancesVisible WRITE setUtterancesVisible NOTIFY changed)
    Q_PROPERTY(QString selectedTranslation READ selectedTranslation NOTIFY changed)
    Q_PROPERTY(int transcriptTopScrollRequest READ transcriptTopScrollRequest NOTIFY transcriptTopScrollRequestChanged)

public:
    /// `library` must outlive the state.
    explicit TranscriptReaderState(TranscriptListViewModel &library, QObject *parent = nullptr);

    TranscriptListViewModel &library() const { return m_library; }

    bool isSummaryVisible() const { return m_isSummaryVisible; }
    void setSummaryVisible(bool visible);
    bool isUtterancesVisible() const { return m_isUtterancesVisible; }
    void setUtterancesVisible(bool visible);
    /// The translation menu's label: a language's name, "Original", or "Translate" when untranslated.
    const QString &selectedTranslation() const { return m_selectedTranslation; }
    const std::optional<QString> &selectedTranslationCode() const { return m_selectedTranslationCode; }
    const std::optional<TranscriptTranslationType> &selectedTranslationType() const { return m_selectedTranslationType; }
    /// Records the translation menu's choice (no code: the untranslated text under `label`).
    void setSelectedTranslation(const QString &label, const std::optional<QString> &code,
                                std::optional<TranscriptTranslationType> type);
    const std::optional<TranscriptAIAction> &selectedActionKind() const { return m_selectedActionKind; }
    void setSelectedActionKind(const std::optional<TranscriptAIAction> &action);
    const QList<TranscriptUtterance> &processingSourceUtterances() const { return m_processingSourceUtterances; }
    const QString &processingSourceText() const { return m_processingSourceText; }
    /// Grows by one for every request to scroll the reader to its top.
    int transcriptTopScrollRequest() const { return m_transcriptTopScrollRequest; }
    void requestScrollToTop();

    /// The list model holds the selected transcript's detail and loads none.
    bool hasLoadedDetail() const;
    /// The summary text, else the detail's summary, trimmed; none when blank.
    std::optional<QString> summaryDisplayText() const;
    TranscriptProcessingKind currentProcessingKind() const;
    /// A summary, translation or AI output is chosen and its text is still being prepared.
    bool isSelectedContentPending() const;
    /// The chosen text, else the transcript's display text.
    QString displayedReaderText() const;
    /// The utterances to show: translated ones for an utterance translation, none while the
    /// utterance view is off, else the transcript's.
    QList<TranscriptUtterance> displayedUtterances() const;
    /// What the content actions act on; none while the chosen text is pending.
    std::optional<TranscriptContentTarget> selectedContentTarget() const;
    /// The one utterance without speaker or times that shows a transcript as plain text.
    QList<TranscriptUtterance> plainTextUtterance() const;

    /// Freezes what is on screen before a summary, translation or AI output is asked for; an
    /// earlier copy stays while that one is still pending.
    void captureProcessingSource();
    /// Back to the untranslated text ("Translate", no code) and the list model's translation dropped.
    void resetTranslation();

    bool canRateSelectedTranscript() const;
    bool canEditSelectedTranscript() const;
    bool canTranslateSelectedTranscript() const;
    bool canSummarizeSelectedTranscript() const;

Q_SIGNALS:
    /// Any choice or derived value may have changed.
    void changed();
    void transcriptTopScrollRequestChanged();

private:
    /// Raises the scroll request when a chosen text has just arrived.
    void followArrivingTexts();
    /// `joinedUtteranceText` of `utterances`, built once per list: a long translation's text is
    /// asked for on every refresh of the header and the pane.
    QString joinedText(const QList<TranscriptUtterance> &utterances) const;

    TranscriptListViewModel &m_library;
    bool m_isSummaryVisible = false;
    bool m_isUtterancesVisible = true;
    QString m_selectedTranslation;
    std::optional<QString> m_selectedTranslationCode;
    std::optional<TranscriptTranslationType> m_selectedTranslationType;
    std::optional<TranscriptAIAction> m_selectedActionKind;
    QList<TranscriptUtterance> m_processingSourceUtterances;
    QString m_processingSourceText;
    int m_transcriptTopScrollRequest = 0;
    std::optional<QString> m_lastSummary;
    std::optional<QString> m_lastTranslation;
    std::optional<QString> m_lastAction;
    /// The list last joined (held, so its data cannot change or be reused) and its text.
    mutable QList<TranscriptUtterance> m_joinedUtterances;
    mutable QString m_joinedText;
};

/// The translation menu's label while the untranslated text shows: the localized "Translate".
QString untranslatedTitle();

} // namespace quendel
