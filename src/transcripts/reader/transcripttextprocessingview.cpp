/*
 * Turns the lines laid out by a text view into rounded bars and paints them, with a moving
 * gradient on top while sweeping. Two flags carry the state: m_wantsSweep is what the last update
 * asked for, m_sweeping whether the shared clock drives this widget now. Show and hide events
 * reconcile the two, so a hidden overlay takes no ticks and resumes when it is shown again.
 */
#include "transcripts/reader/transcripttextprocessingview.h"

#include "transcripts/reader/shimmerclock.h"
#include "transcripts/reader/transcriptselectabletextview.h"
#include "ui/design/theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace quendel {

TranscriptTextProcessingView::TranscriptTextProcessingView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

TranscriptTextProcessingView::~TranscriptTextProcessingView()
{
    // QObject drops the signal connection by itself, but the clock's subscription is separate and
    // has to be ended here.
    ShimmerClock::shared().unsubscribe(this);
}

void TranscriptTextProcessingView::update(const TranscriptSelectableTextView &textView, TranscriptProcessingKind kind,
                                          bool reduceMotion)
{
    if (kind != TranscriptProcessingKind::Translation) {
        m_wantsSweep = false;
        setSweeping(false);
        hide();
        return;
    }
    // The bars are a copy of the layout at this moment, so a new wrap or width of the text needs
    // another call. A line at y 20 with height 16 has its middle at 28 and gets a bar from 23 to
    // 33.
    m_bars.clear();
    const QTextLayout &layout = textView.textLayout();
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        const qreal width = line.naturalTextWidth();
        if (width <= 0)
            continue;
        const qreal middle = line.y() + line.height() / 2;
        m_bars.append(QRectF(line.x(), middle - 5, width, 10));
    }
    // Set before show(), because showEvent reads it. The call after show() covers an overlay that
    // was already visible and so gets no show event; under a hidden ancestor isVisible() is false
    // and showEvent starts the sweep later.
    m_wantsSweep = !reduceMotion;
    show();
    setSweeping(m_wantsSweep && isVisible());
    QWidget::update();
}

qreal TranscriptTextProcessingView::sweepOffset() const
{
    // At width 400 and phase 0.25 the offset is -400 + 800 * 0.25 = -200.
    const qreal w = width();
    return -w + 2 * w * ShimmerClock::shared().phase();
}

void TranscriptTextProcessingView::setSweeping(bool sweeping)
{
    // Keeps subscribe and unsubscribe paired, however often the events and update() ask for the
    // same state.
    if (sweeping == m_sweeping)
        return;
    m_sweeping = sweeping;
    ShimmerClock &clock = ShimmerClock::shared();
    if (sweeping) {
        clock.subscribe(this);
        connect(&clock, &ShimmerClock::ticked, this, qOverload<>(&QWidget::update), Qt::UniqueConnection);
    } else {
        clock.unsubscribe(this);
        disconnect(&clock, &ShimmerClock::ticked, this, nullptr);
    }
}

void TranscriptTextProcessingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setSweeping(m_wantsSweep);
}

void TranscriptTextProcessingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    setSweeping(false);
}

void TranscriptTextProcessingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    for (const QRectF &bar : m_bars)
        path.addRoundedRect(bar, 4, 4);
    const QColor label = Theme::shared().systemPrimary(1.0);
    QColor base = label;
    base.setAlphaF(0.12f);
    painter.fillPath(path, base);
    if (!m_sweeping)
        return;
    const qreal w = width();
    const qreal offset = sweepOffset();
    QLinearGradient gradient(QPointF(offset, 0), QPointF(offset + w, 0));
    QColor soft = label;
    soft.setAlphaF(0.08f);
    QColor strong = label;
    strong.setAlphaF(0.16f);
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(1.0 / 3, soft);
    gradient.setColorAt(2.0 / 3, strong);
    gradient.setColorAt(1, Qt::transparent);
    // Clipping to the bars keeps the highlight out of the gaps between lines.
    painter.setClipPath(path);
    painter.fillRect(QRectF(offset, 0, w, height()), gradient);
}

} // namespace quendel
