#pragma once

#include "calendar/capture/calendarrecordingnotificationcenter.h"
#include "core/cancellationtoken.h"
#include "core/clock.h"
#include "platform/notifications/notificationcategory.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// The one notification "Your meeting has ended", due when the meeting being recorded ends, from
/// which the user can stop the recording. Scheduling always cancels the previous reminder first,
/// so at most one exists. Main thread.
class CalendarRecordingEndReminder : public QObject {
    Q_OBJECT
public:
    /// Whether a reminder may be shown at all; asked once per schedule, never fails.
    using Gate = std::function<QCoro::Task<bool>()>;

    static inline const QString categoryIdentifier = QStringLiteral("CALENDAR_RECORDING_END");
    static inline const QString stopAction = QStringLiteral("STOP_CALENDAR_RECORDING");
    static inline const QString keepAction = QStringLiteral("KEEP_CALENDAR_RECORDING");
    static inline const QString reminderType = QStringLiteral("calendar_recording_ended");
    static inline const QString typeKey = QStringLiteral("type");
    static inline const QString reminderIdKey = QStringLiteral("recording_reminder_id");
    static inline const QString eventKeyKey = QStringLiteral("calendar_event_key");
    static inline const QString identifierPrefix = QStringLiteral("calendar-recording-end-");

    CalendarRecordingEndReminder(std::shared_ptr<CalendarRecordingNotificationCenter> center, Clock &clock = Clock::system(),
                                 QObject *parent = nullptr);

    /// Cancels the current reminder, then, when `endAt` (seconds since 1970) is finite and still
    /// ahead and `gate` agrees, adds a notification due at `endAt` (at least a second after the add).
    void schedule(const QString &eventID, const QString &title, Gate gate, double endAt);
    /// Cancels whatever is scheduled, pending or shown.
    void cancel();
    /// True only for the values of the current reminder's notification, shown or not.
    bool isCurrentReminder(const QVariantMap &userInfo) const;
    /// The identifier of the current reminder, from its schedule until the next cancel or a failed add.
    std::optional<QString> requestIdentifier() const { return m_requestIdentifier; }

    /// The reminder's buttons: stop (brings the application forward) and keep; dismissals answered.
    static NotificationCategory category();
    /// Removes the request `identifier` from the pending and the shown notifications.
    void removeRequest(const QString &identifier);

private:
    static QCoro::Task<void> run(QPointer<CalendarRecordingEndReminder> self,
                                 std::shared_ptr<CalendarRecordingNotificationCenter> center, Gate gate,
                                 CancellationToken token, QString identifier, QString title, QString eventID, double endAt);

    std::shared_ptr<CalendarRecordingNotificationCenter> m_center;
    Clock &m_clock;
    std::optional<CancellationToken> m_task;
    std::optional<QString> m_requestIdentifier;
};

} // namespace quendel
