// The selection across rows of TranscriptRowDocumentView: hit testing, dragging with autoscroll,
// painting the selection into the rows and composing the copied text.

#include "transcripts/reader/transcriptnativerow.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "transcripts/reader/transcriptspeakerbutton.h"

#include <QApplication>
#include <QScrollBar>
#include <cmath>

namespace quendel {

std::optional<TranscriptRowDocumentView::SelectionPosition>
TranscriptRowDocumentView::selectionPosition(QPointF globalPosition)
{
    const qsizetype count = m_utterances.size();
    if (count == 0 || documentWidth() <= 0)
        return std::nullopt;
    const qreal y = viewport()->mapFromGlobal(globalPosition).y() + verticalScrollBar()->value();
    const qsizetype row = offsetsAt(documentWidth()).rowAt(y);
    TranscriptNativeRow *view = m_rows.value(row);
    if (!view)
        return std::nullopt;
    TranscriptSelectableTextView *textView = view->textView();
    return SelectionPosition{row, textView->offsetAt(textView->mapFromGlobal(globalPosition))};
}

void TranscriptRowDocumentView::beginSelection(QPointF globalPosition, int clickCount, Qt::KeyboardModifiers modifiers,
                                               bool includeSpeaker)
{
    if (m_presentation.isProcessing())
        return;
    const auto position = selectionPosition(globalPosition);
    if (!position || !m_rows.contains(position->row))
        return;
    if (!(modifiers & Qt::ShiftModifier) || !m_selectionAnchor) {
        m_selectionAnchor = position;
        m_selectionIncludesSpeaker = includeSpeaker;
    }
    m_selectionEnd = position;
    TranscriptSelectableTextView *textView = m_rows.value(position->row)->textView();
    if (!includeSpeaker && clickCount >= 2) {
        const TextRange range = textView->rangeForGranularity(
            position->offset, clickCount == 2 ? TranscriptSelectableTextView::Granularity::Word
                                              : TranscriptSelectableTextView::Granularity::Paragraph);
        m_selectionAnchor = SelectionPosition{position->row, range.location};
        m_selectionEnd = SelectionPosition{position->row, range.end()};
    }
    textView->setFocus(Qt::MouseFocusReason);
    applySelection();
}

void TranscriptRowDocumentView::continueDragSelection(QPointF globalPosition)
{
    if (!m_selectionAnchor || m_presentation.isProcessing())
        return;
    m_draggingSelection = true;
    m_dragPosition = globalPosition;
    autoscroll(globalPosition);
    layoutVisibleRows();
    if (const auto position = selectionPosition(globalPosition))
        m_selectionEnd = position;
    applySelection();
    if (!m_selectionTimer.isActive())
        m_selectionTimer.start();
}

void TranscriptRowDocumentView::autoscroll(QPointF globalPosition)
{
    // The pointer is judged against the area that scrolls, which may enclose the document.
    const QWidget *clip = clipArea()->viewport();
    const qreal y = clip->mapFromGlobal(globalPosition).y();
    const qreal height = clip->height();
    if (y < 0)
        scrollDocumentTo(scrollTop() + std::floor(y));
    else if (y > height)
        scrollDocumentTo(scrollTop() + std::ceil(y - height));
}

void TranscriptRowDocumentView::autoscrollTick()
{
    if (!m_dragPosition)
        return;
    autoscroll(*m_dragPosition);
    layoutVisibleRows();
    if (const auto position = selectionPosition(*m_dragPosition))
        m_selectionEnd = position;
    applySelection();
}

void TranscriptRowDocumentView::endDragAutoscroll()
{
    m_draggingSelection = false;
    m_dragPosition.reset();
    m_selectionTimer.stop();
}

void TranscriptRowDocumentView::applySelection()
{
    m_applyingSelection = true;
    const bool selecting = m_selectionAnchor && m_selectionEnd;
    const SelectionPosition start = selecting ? std::min(*m_selectionAnchor, *m_selectionEnd) : SelectionPosition{};
    const SelectionPosition finish = selecting ? std::max(*m_selectionAnchor, *m_selectionEnd) : SelectionPosition{};
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        const qsizetype row = it.key();
        TranscriptSelectableTextView *textView = it.value()->textView();
        TextRange range{0, 0};
        bool speaker = false;
        if (selecting && row >= start.row && row <= finish.row) {
            const qsizetype from = row == start.row ? start.offset : 0;
            const qsizetype to = row == finish.row ? finish.offset : textView->text().size();
            if (to - from <= 0) {
                range = {from, 0};
                speaker = m_selectionIncludesSpeaker;
            } else {
                range = {from, to - from};
                speaker = m_selectionAnchor->row != m_selectionEnd->row || m_selectionIncludesSpeaker;
            }
        }
        textView->setSelectedRange(range);
        it.value()->speakerButton()->setSelectionHighlighted(speaker);
    }
    m_applyingSelection = false;
}

void TranscriptRowDocumentView::textSelectionDidChange(TranscriptSelectableTextView *textView)
{
    if (m_applyingSelection || m_draggingSelection)
        return;
    const TextRange range = textView->selectedRange();
    QWidget *focus = QApplication::focusWidget();
    if (range.length == 0 && focus != textView)
        return;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.value()->textView() != textView)
            continue;
        m_selectionAnchor = SelectionPosition{it.key(), range.location};
        m_selectionEnd = SelectionPosition{it.key(), range.end()};
        m_selectionIncludesSpeaker = false;
        applySelection();
        return;
    }
}

void TranscriptRowDocumentView::selectAll()
{
    if (m_presentation.isProcessing() || m_utterances.isEmpty())
        return;
    m_selectionAnchor = SelectionPosition{0, 0};
    m_selectionEnd = SelectionPosition{m_utterances.size() - 1, m_utterances.last().text.trimmed().size()};
    m_selectionIncludesSpeaker = true;
    applySelection();
}

std::optional<QString> TranscriptRowDocumentView::selectedText() const
{
    if (!m_selectionAnchor || !m_selectionEnd)
        return std::nullopt;
    const SelectionPosition start = std::min(*m_selectionAnchor, *m_selectionEnd);
    const SelectionPosition finish = std::max(*m_selectionAnchor, *m_selectionEnd);
    if (start == finish && !m_selectionIncludesSpeaker)
        return std::nullopt;
    const bool multiRow = start.row != finish.row;
    QStringList pieces;
    for (qsizetype row = start.row; row <= finish.row && row < m_utterances.size(); ++row) {
        const QString text = m_utterances[row].text.trimmed();
        const qsizetype from = row == start.row ? start.offset : 0;
        const qsizetype to = row == finish.row ? finish.offset : text.size();
        const QString sub = text.mid(from, std::max<qsizetype>(to - from, 0));
        if (sub.isEmpty() && !m_selectionIncludesSpeaker)
            continue;
        const QString speaker = m_utterances[row].speaker.trimmed();
        if (!speaker.isEmpty() && (multiRow || m_selectionIncludesSpeaker))
            pieces.append(speaker + QStringLiteral(": ") + sub);
        else
            pieces.append(sub);
    }
    return pieces.join(QStringLiteral("\n\n"));
}

} // namespace quendel
