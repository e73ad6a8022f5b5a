// Navigation, find and the processing focus of TranscriptRowDocumentView.

#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/reader/transcriptselectabletextview.h"

#include <QApplication>
#include <QScrollBar>
#include <cmath>

namespace quendel {

void TranscriptRowDocumentView::scrollRectToVisible(const QRectF &rect)
{
    const qreal top = scrollTop();
    const qreal height = clipHeight();
    if (rect.top() < top)
        scrollDocumentTo(std::floor(rect.top()));
    else if (rect.bottom() > top + height)
        scrollDocumentTo(std::ceil(std::min(rect.bottom() - height, rect.top())));
}

void TranscriptRowDocumentView::handleNavigation()
{
    const std::optional<TranscriptNavigationRequest> &request = m_presentation.navigation;
    if (!request || request->id == m_handledNavigation)
        return;
    const qsizetype row = m_sourceIndices.indexOf(request->passage.index);
    if (row < 0)
        return;
    const qreal width = documentWidth();
    if (width <= 0 || clipHeight() <= 0)
        return;
    m_handledNavigation = request->id;
    correctOffsets([&](RowOffsets &offsets) { return offsets.measure(m_utterances, row, row + 1); });
    const QRectF band = rowBand(row);
    // A tall row shows its top, not its middle.
    scrollRectToVisible(QRectF(0, band.top(), width, std::min(band.height(), std::max(clipHeight() - 32, 48.0))));
    layoutVisibleRows();
    TranscriptNativeRow *view = m_rows.value(row);
    if (!view)
        return;
    const std::optional<TextRange> &range = request->passage.range;
    TranscriptSelectableTextView *textView = view->textView();
    if (range && range->end() <= textView->text().size()) {
        const QRectF inText = textView->rectForRange(*range);
        if (!inText.isNull())
            scrollRectToVisible(inText.translated(textView->geometry().topLeft() + QPointF(0, band.top()))
                                    .adjusted(0, -16, 0, 16));
        layoutVisibleRows();
    }
    view->flashPassage(range);
}

QList<qsizetype> TranscriptRowDocumentView::visibleRows() const
{
    const QRectF visible = visibleRect();
    const qreal scroll = verticalScrollBar()->value();
    QList<qsizetype> rows;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const QRectF frame = QRectF(it.value()->geometry()).translated(0, scroll);
        if (frame.intersects(visible))
            rows.append(it.key());
    }
    return rows;
}

void TranscriptRowDocumentView::updateProcessingFocus(bool advance)
{
    const QList<qsizetype> visibleRows = this->visibleRows();
    const bool active = m_presentation.processing == TranscriptProcessingKind::Action && !m_presentation.reduceMotion
        && isVisible() && !visibleRows.isEmpty();
    if (!active) {
        m_focusTimer.stop();
        m_focusedRow.reset();
        m_focusResting = false;
        for (TranscriptNativeRow *row : std::as_const(m_rows)) {
            row->setActionFocused(true);
            row->applyTextAlpha(row->presentation().processing == TranscriptProcessingKind::Translation ? 0.0 : 1.0, false);
        }
        return;
    }
    if (visibleRows.size() == 1) {
        if (advance && m_focusedRow == visibleRows.first())
            m_focusResting = !m_focusResting;
        else if (m_focusedRow != visibleRows.first())
            m_focusResting = false;
    } else {
        m_focusResting = false;
    }
    const qsizetype position = m_focusedRow ? visibleRows.indexOf(*m_focusedRow) : -1;
    if (position < 0)
        m_focusedRow = visibleRows.first();
    else if (advance)
        m_focusedRow = visibleRows[(position + 1) % visibleRows.size()];
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        TranscriptNativeRow *row = it.value();
        const bool focused = it.key() == m_focusedRow && !m_focusResting;
        row->setActionFocused(focused);
        const TranscriptReaderPresentation &presentation = row->presentation();
        qreal alpha = 1.0;
        if (presentation.processing == TranscriptProcessingKind::Action)
            alpha = focused || presentation.reduceMotion ? 1.0 : 0.42;
        else if (presentation.processing == TranscriptProcessingKind::Translation)
            alpha = 0.0;
        if (!qFuzzyCompare(row->textView()->textAlpha() + 1, alpha + 1))
            row->applyTextAlpha(alpha, advance);
    }
    if (!m_focusTimer.isActive())
        m_focusTimer.start();
}

} // namespace quendel
