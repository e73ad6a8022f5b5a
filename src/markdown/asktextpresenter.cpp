#include "markdown/asktextpresenter.h"

#include "core/clock.h"

namespace quendel {

AskTextPresenter::AskTextPresenter(QObject *parent) : QObject(parent)
{
    m_uptime.start();
    m_loop.setInterval(16);
    m_loop.setTimerType(Qt::PreciseTimer);
    connect(&m_loop, &QTimer::timeout, this, &AskTextPresenter::step);
}

double AskTextPresenter::uptimeSeconds() const
{
    return m_clock ? double(m_clock->now().toMSecsSinceEpoch()) / 1000.0 : double(m_uptime.nsecsElapsed()) / 1e9;
}

void AskTextPresenter::publishVisible()
{
    const QString visible = m_buffer.visibleText();
    if (visible == m_visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged();
}

void AskTextPresenter::update(const QString &text, bool isStreaming, bool immediate)
{
    bool keepPrefix = !immediate;
    if (!isStreaming && !immediate)
        keepPrefix = m_wasStreaming || !m_buffer.isComplete();
    m_wasStreaming = isStreaming;
    m_target = text;
    m_buffer.setTarget(text, keepPrefix);
    publishVisible();
    if (m_buffer.isComplete()) {
        m_loop.stop();
    } else if (!m_loop.isActive()) {
        m_lastStep = uptimeSeconds();
        m_loop.start();
    }
}

void AskTextPresenter::showAll(const QString &text, bool isStreaming)
{
    m_loop.stop();
    m_target = text;
    m_wasStreaming = isStreaming;
    m_buffer.setTarget(text, false);
    m_visible = text;
    Q_EMIT visibleChanged();
}

void AskTextPresenter::stop() { m_loop.stop(); }

void AskTextPresenter::step()
{
    const double now = uptimeSeconds();
    m_buffer.advance(now - m_lastStep);
    m_lastStep = now;
    publishVisible();
    if (m_buffer.isComplete())
        m_loop.stop();
}

} // namespace quendel
