#include "standin/threadposter.h"

#include <QMutexLocker>

namespace quendel::standin {

ThreadPoster::ThreadPoster(QObject *target)
    : m_target(target)
{
}

void ThreadPoster::post(std::function<void()> work)
{
    QMutexLocker lock(&m_mutex);
    if (m_target)
        QMetaObject::invokeMethod(m_target, std::move(work), Qt::QueuedConnection);
}

void ThreadPoster::shutDown()
{
    QMutexLocker lock(&m_mutex);
    m_target = nullptr;
}

} // namespace quendel::standin
