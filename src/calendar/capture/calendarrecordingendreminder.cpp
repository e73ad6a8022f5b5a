/*
 * Keeps one timed notification for the end of the meeting being recorded. Scheduling cancels the
 * old reminder, then starts a coroutine that waits for the gate, builds the request and hands it
 * to the notification center. The identifier in `m_requestIdentifier` ties the steps together: the
 * coroutine compares its own with it after both waits, and `isCurrentReminder` tests a
 * notification's values against it. A cancel or a newer schedule during a wait thus makes the
 * older coroutine give up or take back what it added.
 */
#include "calendar/capture/calendarrecordingendreminder.h"

#include "core/localizedtext.h"

#include <QUuid>
#include <cmath>

namespace quendel {

CalendarRecordingEndReminder::CalendarRecordingEndReminder(std::shared_ptr<CalendarRecordingNotificationCenter> center,
                                                           Clock &clock, QObject *parent)
    : QObject(parent)
    , m_center(std::move(center))
    , m_clock(clock)
{
}

NotificationCategory CalendarRecordingEndReminder::category()
{
    return NotificationCategory{
        categoryIdentifier,
        {
            {stopAction, localizedEnglishText("Stop recording"), true},
            {keepAction, localizedEnglishText("Keep recording"), false},
        },
        true,
    };
}

void CalendarRecordingEndReminder::cancel()
{
    if (m_task) {
        m_task->cancel();
        m_task.reset();
    }
    // The member is emptied before the center is called, so the identifier is no longer current by
    // the time its request is removed.
    if (m_requestIdentifier)
        removeRequest(*std::exchange(m_requestIdentifier, std::nullopt));
}

void CalendarRecordingEndReminder::removeRequest(const QString &identifier)
{
    m_center->removePendingRequests({identifier});
    m_center->removeDeliveredNotifications({identifier});
}

void CalendarRecordingEndReminder::schedule(const QString &eventID, const QString &title, Gate gate, double endAt)
{
    cancel();
    if (!std::isfinite(endAt) || endAt <= m_clock.nowSeconds())
        return;
    const QString identifier = identifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Stored before `run` starts, because `run` stops after the gate unless its identifier is
    // still the one held here.
    m_requestIdentifier = identifier;
    const CancellationToken token;
    m_task = token;
    run(QPointer<CalendarRecordingEndReminder>(this), m_center, std::move(gate), token, identifier, title, eventID, endAt);
}

QCoro::Task<void> CalendarRecordingEndReminder::run(QPointer<CalendarRecordingEndReminder> self,
                                                    std::shared_ptr<CalendarRecordingNotificationCenter> center,
                                                    Gate gate, CancellationToken token, QString identifier, QString title,
                                                    QString eventID, double endAt)
{
    auto asking = gate();
    const bool allowed = co_await std::move(asking);
    // The gate may take long: meanwhile the reminder may have been cancelled, replaced by a newer
    // schedule, or destroyed.
    if (!allowed || token.isCancelled() || !self || self->m_requestIdentifier != identifier)
        co_return;

    CalendarNotificationRequest request;
    request.identifier = identifier;
    request.content.categoryIdentifier = category().identifier;
    request.content.title = localizedEnglishText("Your meeting has ended");
    const QString body = QStringLiteral("\u201c%@\u201d has ended. Stop recording?");
    request.content.body = localizedText(body, body, {title});
    request.content.playsSound = true;
    request.content.userInfo = {
        {typeKey, reminderType},
        {reminderIdKey, identifier},
        {eventKeyKey, eventID},
    };
    // A gate that answers after the meeting's end still gives a reminder, a second later.
    request.interval = std::max(endAt - self->m_clock.nowSeconds(), 1.0);

    bool added = true;
    try {
        auto adding = center->add(request);
        co_await std::move(adding);
    } catch (...) {
        added = false;
    }
    const bool current = self && self->m_requestIdentifier == identifier;
    if (added) {
        // The cancel may have asked for the removal before the center held the request, so it is
        // repeated here. The coroutine's own share of `center` makes this work even when `self` is
        // gone.
        if (token.isCancelled() || !current) {
            center->removePendingRequests({identifier});
            center->removeDeliveredNotifications({identifier});
        }
        co_return;
    }
    // Only a reminder that is still current is forgotten; the identifier of a newer schedule
    // stays.
    if (current)
        self->m_requestIdentifier.reset();
    center->removePendingRequests({identifier});
    center->removeDeliveredNotifications({identifier});
}

bool CalendarRecordingEndReminder::isCurrentReminder(const QVariantMap &userInfo) const
{
    if (!m_requestIdentifier)
        return false;
    // The types are checked too, since `toString` would also turn a number into text and could
    // make a foreign value match.
    const QVariant type = userInfo.value(typeKey);
    const QVariant reminderID = userInfo.value(reminderIdKey);
    return type.typeId() == QMetaType::QString && type.toString() == reminderType
        && reminderID.typeId() == QMetaType::QString && reminderID.toString() == *m_requestIdentifier;
}

} // namespace quendel
