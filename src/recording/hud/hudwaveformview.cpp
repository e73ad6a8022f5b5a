#include "recording/hud/hudwaveformview.h"

#include "recording/hud/hudstyle.h"
#include "ui/design/theme.h"

#include <QPainter>
#include <cmath>

namespace quendel {

HUDWaveformView::HUDWaveformView(LevelProvider levelProvider, QColor tint, QWidget *parent)
    : QWidget(parent)
    , m_levelProvider(std::move(levelProvider))
    , m_tint(tint)
{
    setFixedSize(78, 20);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &HUDWaveformView::tick);
    connect(&Theme::shared().appearance(), &AppearanceProvider::reduceMotionChanged, this, &HUDWaveformView::updateTimer);
}

double HUDWaveformView::target(double level)
{
    if (!std::isfinite(level))
        return 0;
    return std::pow(std::clamp(1.6 * level, 0.0, 1.0), 0.65);
}

int HUDWaveformView::tickInterval() const { return Theme::shared().appearance().reduceMotion() ? 250 : 50; }

void HUDWaveformView::setRecording(bool recording)
{
    if (recording == m_isRecording)
        return;
    m_isRecording = recording;
    m_samples.fill(0);
    m_level = 0;
    updateTimer();
    update();
}

void HUDWaveformView::updateTimer()
{
    if (m_isRecording)
        m_timer.start(tickInterval());
    else
        m_timer.stop();
}

void HUDWaveformView::tick()
{
    if (!m_isRecording)
        return;
    const double goal = target(m_levelProvider ? m_levelProvider() : 0.0);
    m_level += (goal - m_level) * (goal > m_level ? 0.68 : 0.22);
    if (Theme::shared().appearance().reduceMotion()) {
        m_samples.fill(m_level);
    } else {
        std::rotate(m_samples.begin(), m_samples.begin() + 1, m_samples.end());
        m_samples.back() = m_level;
    }
    update();
}

void HUDWaveformView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_isRecording ? m_tint : hud::white(0.35));
    const qreal slot = qreal(width()) / sampleCount;
    const qreal h = height();
    for (int i = 0; i < sampleCount; ++i) {
        const qreal barHeight = m_isRecording ? m_samples[size_t(i)] * (h - 3) + 3 : 3;
        painter.drawRoundedRect(QRectF(i * slot + (slot - 4) / 2, (h - barHeight) / 2, 4, barHeight), 2, 2);
    }
}

} // namespace quendel
