#include "testsupport.h"

#include "standin/waiting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace quendel::test {

int sanitizerSlowdown()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under AddressSanitizer with full allocation stacks, work that allocates much (a window loading a
    // transcript) runs many times slower.
    return 6;
#else
    return 1;
#endif
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    return standin::spinUntil(condition, timeout * sanitizerSlowdown());
}

void processEventsFor(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace quendel::test
