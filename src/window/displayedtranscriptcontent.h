#pragma once

#include "api/models/transcriptexportdestination.h"
#include "api/models/transcriptutterance.h"
#include "export/exportselection.h"
#include "transcripts/readerpane/readercontent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quendel {

class AccountViewState;
class TranscriptListViewModel;
class TranscriptReaderState;
struct TranscriptSummary;

/// What the reader shows of the selected transcript, as the window's choice (summary, AI output,
/// translation or the transcript, in rows or not) and the list model's texts make it: the text,
/// whether it is still being prepared, what sharing and exporting act on, and the utterances that
/// find and bookmarks work on. Keeps the reader pane's state on the window's choice. Main thread.
class DisplayedTranscriptContent : public QObject {
    Q_OBJECT
public:
    /// All three must outlive the content.
    DisplayedTranscriptContent(AccountViewState &state, TranscriptReaderState &reader, TranscriptListViewModel &list,
                               QObject *parent = nullptr);

    /// The chosen text when it has arrived (AI output, summary, translation, in that order), else
    /// the transcript's display text; empty without a detail.
    QString displayedReaderText() const;
    /// A summary, AI output or translation is chosen and its text is loading or missing; the plain
    /// transcript never is.
    bool isSelectedContentPending() const;
    /// What sharing and the content actions act on; none while the chosen text is pending.
    std::optional<TranscriptContentTarget> selectedContentTarget() const;
    /// The rows on display: the translated ones of an utterance translation, none while the rows
    /// are off, else the transcript's own.
    QList<TranscriptUtterance> displayedUtterances() const;
    /// What find, bookmarks and passage questions work on: the rows on display, else on the plain
    /// view the whole text as one utterance; nothing without a detail.
    QList<TranscriptUtterance> passageUtterances() const;

    /// The export of `transcript` to `destination`: the content on display when it is the loaded
    /// transcript, its plain text otherwise. None when export is denied, or the loaded
    /// transcript's chosen content is still pending.
    std::optional<ExportSelection> exportSelection(const TranscriptSummary &transcript,
                                                   TranscriptExportDestination destination) const;
    /// Presents the export sheet for `exportSelection` when there is one.
    void openExport(const TranscriptSummary &transcript, TranscriptExportDestination destination);

    /// Before a summary, AI output or translation is asked for, unless the shown content is still
    /// pending: keeps what the reader shows now, so the processing effect runs over it meanwhile.
    void captureProcessingSource();
    /// Back to the untranslated text: the "Translate" label, no code or type, the translation dropped.
    void resetTranslation();

private:
    void followChoice();

    AccountViewState &m_state;
    TranscriptReaderState &m_reader;
    TranscriptListViewModel &m_list;
};

} // namespace quendel
