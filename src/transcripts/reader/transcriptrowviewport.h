#pragma once

#include "api/models/speakeredit.h"
#include "api/models/transcriptutterance.h"
#include "transcripts/reader/speakersave.h"
#include "transcripts/reader/transcriptreaderactions.h"
#include "transcripts/reader/transcriptreaderpresentation.h"

#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <optional>

namespace quendel {

class TranscriptRowDocumentView;

/// What the reading pane hands the rows on every render, with the transcript's id. Two values are
/// equal when everything but the save and the actions is equal, so the pane can skip an update
/// that changes nothing the rows show.
struct TranscriptUtterancesView {
    QList<TranscriptUtterance> utterances;
    bool isCompact = false;
    bool canEdit = false;
    QString transcriptUUID;
    QStringList speakers;
    std::optional<SpeakerEdit> pendingEdit;
    SpeakerSave onSave;
    TranscriptReaderPresentation presentation;
    TranscriptReaderActions actions;

    bool operator==(const TranscriptUtterancesView &other) const;
};

/// Joins the reading pane to one row document: forwards each new set of inputs to it (skipping
/// those equal to the last), answers its height for a proposed width and ends its timers when the
/// pane lets it go. Opening another transcript needs a new document (and viewport).
class TranscriptRowViewport {
public:
    explicit TranscriptRowViewport(TranscriptRowDocumentView *document);
    ~TranscriptRowViewport();

    TranscriptRowDocumentView *document() const { return m_document; }
    /// Hands `inputs` to the document unless they equal the last ones handed.
    void update(const TranscriptUtterancesView &inputs);
    /// (width, document height at that width) for a finite positive width; nothing otherwise.
    std::optional<QSizeF> sizeThatFits(std::optional<qreal> width) const;

private:
    QPointer<TranscriptRowDocumentView> m_document;
    std::optional<TranscriptUtterancesView> m_last;
};

} // namespace quendel
