/*
 * Measures, paints and handles keys for a text input that grows with its content. Changes to text,
 * font, width, inset or limits lead to recalculateHeight, which leaves a pending height;
 * applyPendingHeight publishes it from the event queue, and the size hints pass it to the host's
 * layout. Apart from this, the preedit string of the last input method event is kept, and it
 * decides whether Return commits a composition and whether the placeholder may be painted.
 */
#include "transcripts/chat/promptinputtextview.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>

namespace quendel {

PromptInputTextView::PromptInputTextView(Configuration configuration, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_configuration(configuration)
    , m_textColor(palette().color(QPalette::Text))
    , m_placeholderColor(palette().color(QPalette::PlaceholderText))
{
    setFrameShape(QFrame::NoFrame);
    // The placeholder is painted from the viewport's origin, so without a document margin it lines
    // up with typed text.
    document()->setDocumentMargin(0);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    setPalette(transparent);
    viewport()->setAutoFillBackground(false);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        viewport()->update();
        recalculateHeight();
    });
}

void PromptInputTextView::setText(const QString &text)
{
    if (text != toPlainText())
        setPlainText(text);
}

void PromptInputTextView::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    // Starts from the widget's own palette, which keeps the transparent base set in the
    // constructor.
    QPalette colors = palette();
    colors.setColor(QPalette::Text, color);
    setPalette(colors);
}

void PromptInputTextView::setPlaceholder(const QString &placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    setAccessibleName(placeholder);
    viewport()->update();
}

void PromptInputTextView::setPlaceholderColor(const QColor &color)
{
    if (color == m_placeholderColor)
        return;
    m_placeholderColor = color;
    viewport()->update();
}

void PromptInputTextView::setVerticalTextInset(int inset)
{
    if (inset == m_verticalInset)
        return;
    m_verticalInset = inset;
    // The inset lies outside the viewport, so block heights do not contain it and
    // recalculateHeight adds it twice. The member is set first because new margins can resize the
    // viewport and enter recalculateHeight through resizeEvent.
    setViewportMargins(0, inset, 0, inset);
    recalculateHeight();
}

void PromptInputTextView::setEditable(bool editable)
{
    if (editable != isEditable())
        setReadOnly(!editable);
}

void PromptInputTextView::setHeightLimits(int minHeight, int maxHeight)
{
    m_minHeight = minHeight;
    // A maximum below the minimum is raised to it: 40 and 30 become 40 and 40.
    m_maxHeight = std::max(minHeight, maxHeight);
    recalculateHeight();
}

QSize PromptInputTextView::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), std::max(m_minHeight, m_calculatedHeight)};
}

QSize PromptInputTextView::minimumSizeHint() const
{
    return {0, std::max(m_minHeight, m_calculatedHeight)};
}

void PromptInputTextView::recalculateHeight()
{
    const int width = viewport()->width();
    if (width <= 0)
        return;
    // Holds each input of the height. The viewport's height is not among them, so the resize that
    // follows an applied height finds an equal measurement and stops there.
    const Measurement measurement{toPlainText(), width, font(), m_verticalInset, m_minHeight, m_maxHeight};
    if (measurement == m_lastMeasurement)
        return;
    m_lastMeasurement = measurement;
    ++m_measurements;

    qreal used = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        used += blockBoundingRect(block).height();
    const qreal needed = used + 2 * m_verticalInset + roomBelowLastLine;
    // Limits are whole numbers, so rounding up after clamping cannot pass the maximum. With 40.5
    // used, an inset of 2 and limits of 24 and 105, 40.5 + 4 + 1 = 45.5 becomes 46.
    const qreal clamped = std::min(std::max(qreal(m_minHeight), needed), qreal(m_maxHeight));
    const int height = int(std::ceil(clamped));

    // A queued call is already waiting, so only its value is replaced; should it end up equal to
    // the reported height, applyPendingHeight drops it.
    if (m_pendingHeight) {
        m_pendingHeight = height;
        return;
    }
    if (height == m_calculatedHeight)
        return;
    m_pendingHeight = height;
    // Written on a later turn, once, with the newest height: never inside the pass that measured it.
    QMetaObject::invokeMethod(this, &PromptInputTextView::applyPendingHeight, Qt::QueuedConnection);
}

void PromptInputTextView::applyPendingHeight()
{
    if (!m_pendingHeight)
        return;
    // Emptied before the signal goes out, so a measurement made by a listener can queue a call of
    // its own.
    const int height = *std::exchange(m_pendingHeight, std::nullopt);
    if (height == m_calculatedHeight)
        return;
    // Stored before updateGeometry and the signal, because the size hints and listeners read it.
    m_calculatedHeight = height;
    // The scroller appears only once the text outgrows the largest height.
    setVerticalScrollBarPolicy(height >= m_maxHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    updateGeometry();
    Q_EMIT calculatedHeightChanged(height);
}

void PromptInputTextView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // Accepted on each path below, even when nothing is inserted, so Return does not travel on to
    // the parent widget.
    event->accept();
    Qt::KeyboardModifiers blocking = Qt::ShiftModifier;
    if (m_configuration == Configuration::Ask)
        blocking |= Qt::AltModifier;
    // Checked before the modifiers: Shift+Return also only commits while text is being composed.
    if (isComposing()) {
        commitComposition();
        return;
    }
    if (!(event->modifiers() & blocking)) {
        Q_EMIT submitted();
        return;
    }
    // A text cursor can edit the document of a read-only editor, so the check has to be made here.
    if (isEditable()) {
        textCursor().insertText(QStringLiteral("\n"));
        ensureCursorVisible();
    }
}

void PromptInputTextView::inputMethodEvent(QInputMethodEvent *event)
{
    QPlainTextEdit::inputMethodEvent(event);
    m_preedit = event->preeditString();
}

void PromptInputTextView::commitComposition()
{
    // An input method that answers at once delivers its commit through inputMethodEvent, which
    // empties m_preedit and ends the work at the next check.
    QGuiApplication::inputMethod()->commit();
    if (!isComposing())
        return;
    // No input method took the commit: the composed text is inserted as it stands.
    QInputMethodEvent commit;
    commit.setCommitString(m_preedit);
    // This event has no preedit text, so passing it through the handler both inserts the commit
    // string and clears m_preedit.
    inputMethodEvent(&commit);
}

void PromptInputTextView::paintEvent(QPaintEvent *event)
{
    QPlainTextEdit::paintEvent(event);
    if (m_placeholder.isEmpty() || !document()->isEmpty() || isComposing())
        return;
    QPainter painter(viewport());
    painter.setFont(font());
    painter.setPen(m_placeholderColor);
    const QFontMetrics metrics(font());
    const int lineHeight = int(std::ceil(metrics.lineSpacing()));
    const QRect line(0, 0, viewport()->width(), std::min(viewport()->height(), lineHeight));
    painter.drawText(line, Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(m_placeholder, Qt::ElideRight, line.width()));
}

void PromptInputTextView::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    recalculateHeight();
}

void PromptInputTextView::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        recalculateHeight();
}

void PromptInputTextView::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    Q_EMIT focusChanged(true);
}

void PromptInputTextView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    Q_EMIT focusChanged(false);
}

} // namespace quendel
