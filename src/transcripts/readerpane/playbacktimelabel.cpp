/*
 * Shows a playback time and skips all work while the whole second stays the same. setSeconds()
 * compares against the last second and only then renews text, accessible name and picture; the
 * size comes from a fixed sample text, so new times never affect the layout.
 */
#include "transcripts/readerpane/playbacktimelabel.h"

#include "transcripts/readerpane/readeraudiobar.h"

#include <QEvent>
#include <QPainter>
#include <cmath>

namespace quendel {

PlaybackTimeLabel::PlaybackTimeLabel(Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_alignment(alignment | Qt::AlignVCenter)
    , m_text(formatPlaybackTime(0))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    measure();
}

void PlaybackTimeLabel::setSeconds(double seconds)
{
    // 75.2 and 75.9 both become 75 and read "01:15", so the second call returns early. NaN,
    // infinity, zero and negative values become -1, which matches the initial "00:00".
    const qint64 second = std::isfinite(seconds) && seconds > 0 ? qint64(std::floor(seconds)) : -1;
    if (second == m_second)
        return;
    m_second = second;
    m_text = formatPlaybackTime(seconds);
    setAccessibleName(m_text);
    update();
}

QSize PlaybackTimeLabel::sizeHint() const
{
    return m_sizeHint;
}

void PlaybackTimeLabel::measure()
{
    // Room for the longest time ("h:mm:ss" of a recording under ten hours): the layout measures
    // only when the font changes.
    const QFontMetrics metrics = fontMetrics();
    m_sizeHint = QSize(metrics.horizontalAdvance(QStringLiteral("0:00:00")), metrics.height());
}

void PlaybackTimeLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), int(m_alignment), m_text);
}

void PlaybackTimeLabel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        measure();
        // The cached hint has just changed, and the layout must be told to read it again.
        updateGeometry();
    }
}

} // namespace quendel
