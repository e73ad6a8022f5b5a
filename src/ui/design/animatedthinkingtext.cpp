/*
 * Paints a line of text in a soft gradient and sweeps a white band across it, clipped to the
 * letters. The band's place is computed from the clock at each paint, so the timer only asks for
 * repaints and holds no animation state. Visibility, window activation and theme changes all end
 * in updateTimer, which decides whether it runs. Because activation is reported to the window and
 * not to this label, showEvent puts an event filter on that window.
 */
#include "ui/design/animatedthinkingtext.h"

#include "core/localizedtext.h"
#include "ui/design/theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace quendel {

namespace {

constexpr qint64 periodMs = 1850;
// 2001-01-01T00:00:00Z in milliseconds since 1970.
constexpr qint64 referenceDateMs = 978'307'200'000;

QFont labelFont()
{
    return Theme::uiFont(15, QFont::Medium);
}

struct Stop {
    qreal at;
    qreal dark;
    qreal light;
};

// Each row holds a place along the gradient, then the opacity in dark and in light mode.
constexpr Stop baseStops[] = {{0.0, 0.9, 0.76}, {0.52, 0.68, 0.56}, {1.0, 0.8, 0.66}};
constexpr Stop shimmerStops[] = {{0.0, 0.0, 0.0},    {0.22, 0.08, 0.06}, {0.46, 0.52, 0.22}, {0.52, 0.78, 0.34},
                                 {0.70, 0.16, 0.08}, {0.86, 0.0, 0.0},   {1.0, 0.0, 0.0}};

} // namespace

AnimatedThinkingText::AnimatedThinkingText(Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
{
    m_timer.setInterval(1000 / 30);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&Theme::shared(), &Theme::changed, this, [this] {
        updateTimer();
        update();
    });
    // sizeHint and paintEvent both read font(), so measuring and drawing agree.
    setFont(labelFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(displayLabel());
}

void AnimatedThinkingText::setLabel(std::optional<QString> label)
{
    m_label = std::move(label);
    setAccessibleName(displayLabel());
    // The size policy is fixed, so the layout must ask for the new size hint or the new text would
    // keep the old width.
    updateGeometry();
    update();
}

QString AnimatedThinkingText::displayLabel() const
{
    return m_label ? *m_label : localizedText(QStringLiteral("transcript.chat.thinking"), QStringLiteral("Thinking"));
}

qreal AnimatedThinkingText::phaseAt(const QDateTime &time)
{
    // Whole milliseconds keep the phase exact: 0.925 s into a period is 0.5, not 0.49999….
    qint64 offset = (time.toMSecsSinceEpoch() - referenceDateMs) % periodMs;
    // The remainder takes the sign of the dividend, so a time before the reference date comes out
    // negative: -1 ms becomes 1849, near the end of a period.
    if (offset < 0)
        offset += periodMs;
    return qreal(offset) / qreal(periodMs);
}

qreal AnimatedThinkingText::phase() const
{
    return Theme::shared().reduceMotion() ? 0.5 : phaseAt(m_clock.now());
}

QSize AnimatedThinkingText::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(displayLabel())), qCeil(metrics.height())};
}

void AnimatedThinkingText::paintEvent(QPaintEvent *)
{
    const bool dark = Theme::shared().isDark();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QFontMetricsF metrics(font());
    QPainterPath text;
    // addText places the baseline, so the ascent puts the top of the line at 0.
    text.addText(0, metrics.ascent(), font(), displayLabel());

    // At least 1, so that an empty label does not give the gradient a zero length.
    const qreal w = qMax<qreal>(1.0, width());
    const qreal h = qMax<qreal>(1.0, height());
    const QColor ink = dark ? QColor(Qt::white) : QColor(Qt::black);

    QLinearGradient base(0, 0, w, 0);
    for (const auto &stop : baseStops) {
        QColor colour = ink;
        colour.setAlphaF(float(dark ? stop.dark : stop.light));
        base.setColorAt(stop.at, colour);
    }
    painter.fillPath(text, base);

    const qreal band = qMax<qreal>(34.0, 0.78 * w);
    // At width 100 the band is 78 wide and x runs from -78 at phase 0 through 50 at 0.5 to 178 at
    // 1. It has left the text by about phase 0.7, which leaves a pause before the next sweep.
    const qreal x = (w + 2 * band) * phase() - band;
    QLinearGradient shimmer(x, 0, x + band, 0);
    for (const auto &stop : shimmerStops) {
        QColor colour(Qt::white);
        colour.setAlphaF(float(dark ? stop.dark : stop.light));
        shimmer.setColorAt(stop.at, colour);
    }
    painter.setClipPath(text);
    painter.fillRect(QRectF(x, 0, band, h), shimmer);
}

void AnimatedThinkingText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Activation changes reach only top-level widgets: watch the window this label sits in.
    if (m_watchedWindow != window()) {
        // The label may have moved to another window since it was last shown; the old one must
        // stop reporting here.
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        if (m_watchedWindow != this)
            m_watchedWindow->installEventFilter(this);
    }
    updateTimer();
}

void AnimatedThinkingText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTimer();
}

void AnimatedThinkingText::changeEvent(QEvent *event)
{
    // Covers a label that is itself the window, for which showEvent installs no filter.
    if (event->type() == QEvent::ActivationChange)
        updateTimer();
    QWidget::changeEvent(event);
}

bool AnimatedThinkingText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::ActivationChange) {
        updateTimer();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedThinkingText::updateTimer()
{
    const bool run = isVisible() && isActiveWindow() && !Theme::shared().reduceMotion();
    // Starting a running timer would begin its interval anew and put off the next frame, so it is
    // left alone.
    if (run && !m_timer.isActive())
        m_timer.start();
    else if (!run)
        m_timer.stop();
}

} // namespace quendel
