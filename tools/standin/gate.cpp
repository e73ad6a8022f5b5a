#include "standin/gate.h"

#include "standin/waiting.h"

#include <QMutexLocker>

namespace quendel::standin {

void Gate::release()
{
    std::vector<std::function<void()>> held;
    {
        QMutexLocker lock(&m_mutex);
        m_released = true;
        held.swap(m_held);
    }
    for (const auto &resume : held)
        resume();
}

bool Gate::isReleased() const
{
    QMutexLocker lock(&m_mutex);
    return m_released;
}

int Gate::heldCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_held.size());
}

bool Gate::waitUntilHeld(int count, std::chrono::milliseconds timeout) const
{
    return spinUntil([this, count] { return heldCount() >= count; }, timeout);
}

int Gate::abandonedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_abandoned;
}

bool Gate::waitUntilAbandoned(int count, std::chrono::milliseconds timeout) const
{
    return spinUntil([this, count] { return abandonedCount() >= count; }, timeout);
}

void Gate::noteAbandoned()
{
    QMutexLocker lock(&m_mutex);
    ++m_abandoned;
}

void Gate::hold(std::function<void()> resume)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_released) {
            m_held.push_back(std::move(resume));
            return;
        }
    }
    resume();
}

} // namespace quendel::standin
