#include "core/serialworker.h"

#include <QMetaObject>
#include <QSemaphore>

namespace quendel {

SerialWorker::SerialWorker(const QString &label)
    : m_label(label)
{
    m_thread.setObjectName(label);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

SerialWorker::~SerialWorker()
{
    m_thread.quit();
    m_thread.wait();
}

void SerialWorker::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context, std::move(task), Qt::QueuedConnection);
}

void SerialWorker::waitForIdle()
{
    if (isCurrentThread())
        return;
    QSemaphore done;
    post([&done] { done.release(); });
    done.acquire();
}

bool SerialWorker::isCurrentThread() const
{
    return QThread::currentThread() == &m_thread;
}

} // namespace quendel
