#include "transcripts/reader/transcriptrowviewport.h"

#include "transcripts/reader/transcriptrowdocumentview.h"

#include <cmath>

namespace quendel {

bool TranscriptUtterancesView::operator==(const TranscriptUtterancesView &other) const
{
    return utterances == other.utterances && isCompact == other.isCompact && canEdit == other.canEdit
        && transcriptUUID == other.transcriptUUID && speakers == other.speakers && pendingEdit == other.pendingEdit
        && presentation == other.presentation;
}

TranscriptRowViewport::TranscriptRowViewport(TranscriptRowDocumentView *document)
    : m_document(document)
{
}

TranscriptRowViewport::~TranscriptRowViewport()
{
    if (m_document)
        m_document->stopObserving();
}

void TranscriptRowViewport::update(const TranscriptUtterancesView &inputs)
{
    if (!m_document || (m_last && *m_last == inputs))
        return;
    m_last = inputs;
    m_document->updateContent(inputs.utterances, inputs.isCompact, inputs.canEdit, inputs.speakers, inputs.pendingEdit,
                              inputs.onSave, inputs.presentation, inputs.actions);
}

std::optional<QSizeF> TranscriptRowViewport::sizeThatFits(std::optional<qreal> width) const
{
    if (!width || !std::isfinite(*width) || *width <= 0 || !m_document)
        return std::nullopt;
    return QSizeF(*width, m_document->heightAt(*width));
}

} // namespace quendel
