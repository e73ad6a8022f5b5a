#include "standin/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace quendel::standin {

bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

} // namespace quendel::standin
