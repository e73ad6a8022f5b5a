/*
 * Paints an opaque cover over the parent widget: a fill, bars spaced by the parent's font, then a
 * gradient band clipped to those bars. Only setSweeping connects it to the shared clock, whose
 * ticks merely request repaints; the band's place is worked out afresh from the clock's phase in
 * each paint. Its geometry is not set here, so whoever creates it must size it to the covered
 * view.
 */
#include "transcripts/reader/transcripttranslationshimmer.h"

#include "transcripts/reader/shimmerclock.h"
#include "ui/design/theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

TranscriptTranslationShimmer::TranscriptTranslationShimmer(QWidget *covered)
    : QWidget(covered)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

TranscriptTranslationShimmer::~TranscriptTranslationShimmer()
{
    ShimmerClock::shared().unsubscribe(this);
}

void TranscriptTranslationShimmer::setSweeping(bool sweeping)
{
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
    // Needed when stopping as well: no further tick would come to wipe the last painted band.
    update();
}

void TranscriptTranslationShimmer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Theme &theme = Theme::shared();
    // The covered text is hidden behind the window colour; its lines become grey bars.
    painter.fillRect(rect(), Theme::qtPalette(theme.scheme()).color(QPalette::Window));
    // The parent's font sets the spacing, so this widget must have a parent whenever it paints.
    const qreal pitch = QFontMetricsF(parentWidget()->font()).lineSpacing() + 4;
    QPainterPath bars;
    int line = 0;
    // A bar is drawn as long as its centre lies within the height. With pitch 20 and height 50 the
    // centres are 10, 30 and 50, which makes three bars.
    for (qreal y = 0; y + pitch / 2 <= height(); y += pitch, ++line) {
        // A shorter last bar of every paragraph-sized group reads as text rather than a grid.
        const qreal width = line % 4 == 3 ? this->width() * 0.6 : this->width();
        bars.addRoundedRect(QRectF(0, y + pitch / 2 - 5, width, 10), 4, 4);
    }
    painter.fillPath(bars, theme.systemPrimary(0.12));
    if (!m_sweeping)
        return;
    const qreal w = this->width();
    const qreal band = 0.65 * w;
    // The band starts just outside the left edge and ends just past the right one. At width 200 it
    // is 130 wide and x runs from -130 to 200, with 35 at phase 0.5.
    const qreal x = -band + (w + band) * ShimmerClock::shared().phase();
    QLinearGradient gradient(QPointF(x, 0), QPointF(x + band, 0));
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(1.0 / 3, theme.color(palette::workspacePrimaryTextColor, 0.1));
    gradient.setColorAt(2.0 / 3, theme.color(palette::workspacePrimaryTextColor, 0.24));
    gradient.setColorAt(1, Qt::transparent);
    painter.setClipPath(bars);
    painter.fillRect(QRectF(x, 0, band, height()), gradient);
}

} // namespace quendel
