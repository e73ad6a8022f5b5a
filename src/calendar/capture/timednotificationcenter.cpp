/*
 * Shows notifications after a delay, and takes them back at whatever stage they are. An added
 * request sits in `m_pending` while `waitFor` sleeps on the clock; `send` then moves it to
 * `m_sending` during the post and to `m_delivered` once the service has given an id. After a wake,
 * `sendOverdue` sends the requests whose deadline has passed without waiting for their sleeps. A
 * removal acts on the stage it finds: it cancels the wait, marks the post under way, or withdraws
 * the shown notification.
 */
#include "calendar/capture/timednotificationcenter.h"

#include "core/applog.h"
#include "core/error.h"
#include "platform/notifications/desktopnotificationcenter.h"
#include "platform/notifications/sleepwatcher.h"

#include <cmath>

namespace quendel {

TimedNotificationCenter::TimedNotificationCenter(DesktopNotificationCenter &desktop, Clock &clock,
                                                 SleepWatcher *sleepWatcher, QObject *parent)
    : QObject(parent)
    , m_desktop(&desktop)
    , m_clock(clock)
{
    if (sleepWatcher)
        connect(sleepWatcher, &SleepWatcher::resumed, this, &TimedNotificationCenter::sendOverdue);
}

TimedNotificationCenter::~TimedNotificationCenter()
{
    // The waiting coroutines are not owned by the center and hold the clock by reference;
    // cancelling ends their sleeps instead of leaving them to run out.
    for (const Pending &pending : std::as_const(m_pending))
        pending.wait.cancel();
}

std::shared_ptr<TimedNotificationCenter> TimedNotificationCenter::onSessionBus(Clock &clock)
{
    auto *desktop = new DesktopNotificationCenter;
    auto center = std::make_shared<TimedNotificationCenter>(*desktop, clock);
    // The desktop center becomes a child, so it lives as long as the shared center that posts
    // through it.
    desktop->setParent(center.get());
    return center;
}

QCoro::Task<void> TimedNotificationCenter::add(CalendarNotificationRequest request)
{
    // Without this, the wait of an earlier request with the same identifier would go on, find the
    // new entry in `m_pending` and show it too early.
    removePendingRequests({request.identifier});
    const double interval = std::isfinite(request.interval) ? std::max(request.interval, 0.0) : 0.0;
    // Rounded up so that the wait is not shorter than asked: 1.0002 seconds become 1001 ms. An
    // interval that is negative or not finite becomes 0.
    const auto duration = std::chrono::milliseconds(qint64(std::ceil(interval * 1000.0)));
    const CancellationToken token;
    // The entry must exist before the wait starts, as `send` shows nothing for an identifier it
    // cannot find here.
    m_pending.insert(request.identifier, Pending{request.content, m_clock.now().addMSecs(duration.count()), token});
    waitFor(QPointer<TimedNotificationCenter>(this), m_clock, request.identifier, duration, token);
    co_return;
}

QCoro::Task<void> TimedNotificationCenter::waitFor(QPointer<TimedNotificationCenter> self, Clock &clock,
                                                   QString identifier, std::chrono::milliseconds duration,
                                                   CancellationToken token)
{
    try {
        auto sleeping = clock.sleep(duration, token);
        co_await std::move(sleeping);
    } catch (const CancellationError &) {
        co_return;
    }
    if (!self || token.isCancelled())
        co_return;
    send(self, identifier);
}

void TimedNotificationCenter::sendOverdue()
{
    const QDateTime now = m_clock.now();
    // Collected first, because `send` erases from `m_pending` and would invalidate the iterator of
    // the loop above.
    QStringList overdue;
    for (auto pending = m_pending.cbegin(); pending != m_pending.cend(); ++pending) {
        if (pending->deadline <= now)
            overdue << pending.key();
    }
    for (const QString &identifier : std::as_const(overdue)) {
        // Ends the sleep of this request, so that its `waitFor` does not go on to `send` as well.
        m_pending.value(identifier).wait.cancel();
        send(QPointer<TimedNotificationCenter>(this), identifier);
    }
}

QCoro::Task<void> TimedNotificationCenter::send(QPointer<TimedNotificationCenter> self, QString identifier)
{
    const auto found = self->m_pending.constFind(identifier);
    if (found == self->m_pending.constEnd() || !self->m_desktop)
        co_return;
    // Copied out, since the erase destroys the entry while the post still needs the content.
    const NotificationContent content = found->content;
    self->m_pending.erase(found);
    self->m_sending.insert(identifier);
    std::optional<uint> shown;
    try {
        auto posting = self->m_desktop->post(content);
        shown = co_await std::move(posting);
    } catch (const std::exception &error) {
        log(QStringLiteral("Unable to show a timed notification: ") + QString::fromUtf8(error.what()), AppLogLevel::Error,
            QStringLiteral("notifications"));
    }
    if (!self)
        co_return;
    self->m_sending.remove(identifier);
    // Both marks are cleared before the result is looked at, so a failed post leaves none behind
    // for a later request with this identifier.
    const bool takenBack = self->m_takenBackWhileSending.remove(identifier);
    if (!shown)
        co_return;
    if (takenBack) {
        if (self->m_desktop)
            self->m_desktop->withdraw(*shown);
        co_return;
    }
    self->m_delivered.insert(identifier, *shown);
}

void TimedNotificationCenter::removePendingRequests(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers) {
        if (const auto pending = m_pending.constFind(identifier); pending != m_pending.constEnd()) {
            pending->wait.cancel();
            m_pending.erase(pending);
        }
        // A post under way has no service id to withdraw yet; the mark makes `send` withdraw it as
        // soon as the id arrives.
        if (m_sending.contains(identifier))
            m_takenBackWhileSending.insert(identifier);
    }
}

void TimedNotificationCenter::removeDeliveredNotifications(const QStringList &identifiers)
{
    for (const QString &identifier : identifiers) {
        if (const auto delivered = m_delivered.constFind(identifier); delivered != m_delivered.constEnd()) {
            if (m_desktop)
                m_desktop->withdraw(*delivered);
            m_delivered.erase(delivered);
        }
        if (m_sending.contains(identifier))
            m_takenBackWhileSending.insert(identifier);
    }
}

} // namespace quendel
