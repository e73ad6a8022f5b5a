#include "transcripts/reader/transcriptspeakerbutton.h"

#include "transcripts/reader/rowtextlayout.h"
#include "transcripts/reader/transcriptrowdocumentview.h"
#include "ui/design/theme.h"

#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QStaticText>
#include <cmath>

namespace quendel {

namespace {

// A transcript repeats a few names, so recycled rows find theirs measured and laid out already, and a
// jump that brings a screen of new rows shapes no name again. Main thread only.
constexpr qsizetype maxCachedNames = 256;

/// `text` as the button shows it in `width`: elided and laid out.
const QStaticText &shownName(const QString &text, qreal width)
{
    static QHash<std::pair<QString, qreal>, QStaticText> shown;
    const std::pair<QString, qreal> key{text, width};
    if (auto found = shown.constFind(key); found != shown.cend())
        return *found;
    if (shown.size() >= maxCachedNames)
        shown.clear();
    const QFont font = speakerNameFont();
    // The text has its "&" doubled (no shortcut): elided as mnemonic text, then shown as written.
    QString elided = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width, Qt::TextShowMnemonic);
    elided.replace(QStringLiteral("&&"), QStringLiteral("&"));
    QStaticText name(elided);
    name.setTextFormat(Qt::PlainText);
    name.prepare(QTransform(), font);
    return *shown.insert(key, name);
}

} // namespace

qreal TranscriptSpeakerButton::nameWidth(const QString &name)
{
    static QHash<QString, qreal> widths;
    if (auto found = widths.constFind(name); found != widths.cend())
        return *found;
    if (widths.size() >= maxCachedNames)
        widths.clear();
    return *widths.insert(name, QFontMetricsF(speakerNameFont()).horizontalAdvance(name));
}

TranscriptSpeakerButton::TranscriptSpeakerButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_tint(palette::speakerPaletteColors[0])
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TranscriptSpeakerButton::setTint(DynamicColor tint)
{
    m_tint = tint;
    update();
}

void TranscriptSpeakerButton::setSelectionHighlighted(bool highlighted)
{
    if (highlighted == m_selectionHighlighted)
        return;
    m_selectionHighlighted = highlighted;
    update();
}

void TranscriptSpeakerButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Theme &theme = Theme::shared();
    const QColor tint = theme.color(m_tint);
    const qreal h = height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(QRectF(0, (h - 8) / 2, 8, 8));

    const QFont font = speakerNameFont();
    const QFontMetricsF metrics(font);
    const qreal textHeight = std::ceil(metrics.height());
    const QRectF textRect(16, (h - textHeight) / 2, std::max(width() - 16.0, 1.0), textHeight);
    // The selection behind a name stays light enough for the name's own colour to read on it.
    if (m_selectionHighlighted)
        painter.fillRect(textRect, theme.color(palette::workspaceAccentColor, 0.3));
    painter.setFont(font);
    painter.setPen(tint);
    const QStaticText &name = shownName(text(), textRect.width());
    painter.drawStaticText(QPointF(textRect.left(), textRect.top() + (textHeight - name.size().height()) / 2), name);
}

void TranscriptSpeakerButton::mousePressEvent(QMouseEvent *event)
{
    if (!m_document || event->button() != Qt::LeftButton) {
        QAbstractButton::mousePressEvent(event);
        return;
    }
    m_pressGlobal = event->globalPosition();
    m_pressModifiers = event->modifiers();
    m_didDragSelection = false;
    event->accept();
}

void TranscriptSpeakerButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_document) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    if (!m_pressGlobal)
        return;
    if (!m_didDragSelection) {
        if (QLineF(event->globalPosition(), *m_pressGlobal).length() <= dragThreshold)
            return;
        m_document->beginSelection(*m_pressGlobal, 1, m_pressModifiers, true);
        m_didDragSelection = true;
    }
    m_document->continueDragSelection(event->globalPosition());
}

void TranscriptSpeakerButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_document) {
        QAbstractButton::mouseReleaseEvent(event);
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_document->endDragAutoscroll();
    const bool click = m_pressGlobal && !m_didDragSelection && isEnabled() && rect().contains(event->position().toPoint());
    m_pressGlobal.reset();
    m_didDragSelection = false;
    if (click)
        this->click();
}

} // namespace quendel
