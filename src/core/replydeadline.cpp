#include "core/replydeadline.h"

#include <QPointer>
#include <QTimer>

namespace quendel {

ReplyDeadline::ReplyDeadline(QNetworkReply *reply, std::chrono::milliseconds limit)
{
    // Owned by the reply, so it goes with it, and stopped once the transfer is over.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    const QPointer<QNetworkReply> guarded(reply);
    QObject::connect(timer, &QTimer::timeout, reply, [guarded, passed = m_passed] {
        if (!guarded || guarded->isFinished())
            return;
        *passed = true;
        guarded->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    timer->start(limit);
}

} // namespace quendel
