#include "transcripts/reader/transcriptselectabletextview.h"

#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "ui/design/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QStyleHints>

namespace quendel {

TranscriptSelectableTextView::TranscriptSelectableTextView(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::IBeamCursor);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

TranscriptSelectableTextView::~TranscriptSelectableTextView() = default;

void TranscriptSelectableTextView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    invalidateLayout();
    update();
}

const QTextLayout &TranscriptSelectableTextView::textLayout() const
{
    const qreal width = qreal(this->width());
    if (!m_layout || m_layoutWidth != width) {
        m_layout = rowTextLayout(m_text, width);
        m_layoutWidth = width;
    }
    return *m_layout;
}

void TranscriptSelectableTextView::invalidateLayout()
{
    m_layout.reset();
    m_layoutWidth = -1;
}

TextRange TranscriptSelectableTextView::selectedRange() const
{
    const qsizetype start = std::min(m_anchor, m_cursor);
    return {start, std::max(m_anchor, m_cursor) - start};
}

void TranscriptSelectableTextView::setSelectedRange(TextRange range)
{
    const qsizetype start = std::clamp<qsizetype>(range.location, 0, m_text.size());
    const qsizetype end = std::clamp<qsizetype>(range.end(), start, m_text.size());
    // The same range keeps its direction, so a keyboard selection grows from the end it started at.
    if (TextRange{start, end - start} == selectedRange())
        return;
    m_anchor = start;
    m_cursor = end;
    update();
    Q_EMIT selectionChanged();
}

void TranscriptSelectableTextView::setSelectable(bool selectable)
{
    m_selectable = selectable;
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TranscriptSelectableTextView::setHighlights(QList<QTextLayout::FormatRange> highlights)
{
    m_highlights = std::move(highlights);
    update();
}

void TranscriptSelectableTextView::setTextAlpha(qreal alpha)
{
    if (qFuzzyCompare(alpha + 1, m_alpha + 1))
        return;
    m_alpha = alpha;
    update();
}

qsizetype TranscriptSelectableTextView::offsetAt(QPointF point) const
{
    const qsizetype length = m_text.size();
    if (point.y() < 0)
        return 0;
    if (point.y() >= height())
        return length;
    const QTextLayout &layout = textLayout();
    const int lines = layout.lineCount();
    if (lines == 0)
        return 0;
    for (int index = 0; index < lines; ++index) {
        const QTextLine line = layout.lineAt(index);
        // The leading below a line belongs to it.
        if (point.y() < line.y() + line.height() + rowtext::lineSpacing || index == lines - 1)
            return std::min<qsizetype>(line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters), length);
    }
    return length;
}

TextRange TranscriptSelectableTextView::rangeForGranularity(qsizetype offset, Granularity granularity) const
{
    if (granularity == Granularity::Paragraph || m_text.isEmpty())
        return {0, m_text.size()};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, m_text);
    const qsizetype at = std::clamp<qsizetype>(offset, 0, m_text.size());
    finder.setPosition(at);
    qsizetype start = finder.isAtBoundary() && (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
        ? at
        : std::max<qsizetype>(finder.toPreviousBoundary(), 0);
    finder.setPosition(start);
    qsizetype end = finder.toNextBoundary();
    if (end < 0)
        end = m_text.size();
    return {start, end - start};
}

QRectF TranscriptSelectableTextView::rectForRange(TextRange range) const
{
    const QTextLayout &layout = textLayout();
    QRectF rect;
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const qsizetype lineStart = line.textStart();
        const qsizetype lineEnd = lineStart + line.textLength();
        if (lineEnd <= range.location || lineStart >= range.end())
            continue;
        const qreal x1 = line.cursorToX(int(std::max(range.location, lineStart)));
        const qreal x2 = line.cursorToX(int(std::min(range.end(), lineEnd)));
        rect |= QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()));
    }
    return rect;
}

void TranscriptSelectableTextView::copy()
{
    if (m_document) {
        if (const auto text = m_document->selectedText()) {
            QApplication::clipboard()->setText(*text);
            return;
        }
    }
    const TextRange range = selectedRange();
    if (range.length > 0)
        QApplication::clipboard()->setText(m_text.mid(range.location, range.length));
}

void TranscriptSelectableTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    Theme &theme = Theme::shared();
    painter.setPen(theme.color(palette::workspacePrimaryTextColor));
    QList<QTextLayout::FormatRange> overlays = m_highlights;
    const TextRange selection = selectedRange();
    if (selection.length > 0) {
        QTextLayout::FormatRange format;
        format.start = int(selection.location);
        format.length = int(selection.length);
        format.format.setBackground(Theme::qtPalette(theme.scheme()).color(QPalette::Highlight));
        format.format.setForeground(Theme::qtPalette(theme.scheme()).color(QPalette::HighlightedText));
        overlays.append(format);
    }
    textLayout().draw(&painter, QPointF(0, 0), overlays);
    if (hasFocus() && selection.length == 0 && m_selectable) {
        // The caret of a collapsed selection.
        const QTextLayout &layout = textLayout();
        const QTextLine line = layout.lineForTextPosition(int(m_cursor));
        if (line.isValid()) {
            const qreal x = line.cursorToX(int(m_cursor));
            painter.drawLine(QPointF(x, line.y()), QPointF(x, line.y() + line.height()));
        }
    }
}

void TranscriptSelectableTextView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

void TranscriptSelectableTextView::press(QMouseEvent *event)
{
    const qreal distance = QLineF(event->position(), m_lastPressPosition).length();
    const bool repeated = m_lastPress.isValid() && m_lastPress.elapsed() <= QApplication::doubleClickInterval()
        && distance <= QApplication::startDragDistance();
    m_clickCount = repeated ? m_clickCount + 1 : 1;
    m_lastPress.start();
    m_lastPressPosition = event->position();
    if (event->button() != Qt::LeftButton)
        return;
    if (m_selectable && m_document) {
        m_document->beginSelection(event->globalPosition(), m_clickCount, event->modifiers(), false);
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

void TranscriptSelectableTextView::mousePressEvent(QMouseEvent *event)
{
    press(event);
}

void TranscriptSelectableTextView::mouseDoubleClickEvent(QMouseEvent *event)
{
    press(event);
}

void TranscriptSelectableTextView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_document && (event->buttons() & Qt::LeftButton))
        m_document->continueDragSelection(event->globalPosition());
}

void TranscriptSelectableTextView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_document && event->button() == Qt::LeftButton)
        m_document->endDragAutoscroll();
}

void TranscriptSelectableTextView::moveCursorTo(qsizetype cursor, bool extend)
{
    cursor = std::clamp<qsizetype>(cursor, 0, m_text.size());
    const qsizetype anchor = extend ? m_anchor : cursor;
    if (anchor == m_anchor && cursor == m_cursor)
        return;
    m_anchor = anchor;
    m_cursor = cursor;
    update();
    Q_EMIT selectionChanged();
}

void TranscriptSelectableTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        if (m_document)
            m_document->selectAll();
        return;
    }
    if (!m_selectable) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const QTextLayout &layout = textLayout();
    switch (event->key()) {
    case Qt::Key_Left:
        moveCursorTo(layout.previousCursorPosition(int(m_cursor), event->modifiers() & Qt::ControlModifier
                                                                   ? QTextLayout::SkipWords
                                                                   : QTextLayout::SkipCharacters),
                     extend);
        return;
    case Qt::Key_Right:
        moveCursorTo(layout.nextCursorPosition(int(m_cursor), event->modifiers() & Qt::ControlModifier
                                                               ? QTextLayout::SkipWords
                                                               : QTextLayout::SkipCharacters),
                     extend);
        return;
    case Qt::Key_Home:
        moveCursorTo(0, extend);
        return;
    case Qt::Key_End:
        moveCursorTo(m_text.size(), extend);
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TranscriptSelectableTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = m_passageMenu ? m_passageMenu() : nullptr;
    if (!menu) {
        QWidget::contextMenuEvent(event);
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quendel
