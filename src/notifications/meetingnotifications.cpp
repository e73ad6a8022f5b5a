/*
 * Builds the button sets of the two meeting notifications, the reminder's being delegated to
 * `CalendarRecordingEndReminder`, and reads the type by which the responder sorts answers.
 */
#include "notifications/meetingnotifications.h"

#include "calendar/capture/calendarrecordingendreminder.h"
#include "core/localizedtext.h"

namespace quendel::MeetingNotifications {

NotificationCategory promptCategoryDefinition()
{
    return NotificationCategory{
        promptCategory,
        {
            {startRecordingAction, localizedText(QStringLiteral("calendar.notification.record"), QStringLiteral("Record")),
             true},
            {joinMeetingAction, localizedText(QStringLiteral("settings.calendar.join"), QStringLiteral("Join")), true},
        },
        false,
    };
}

NotificationCategory recordingEndCategoryDefinition()
{
    return CalendarRecordingEndReminder::category();
}

QString typeOf(const QVariantMap &userInfo)
{
    const QVariant type = userInfo.value(typeKey);
    // A missing value or one of another type, such as the number 5, gives "", which matches
    // neither notification type.
    return type.typeId() == QMetaType::QString ? type.toString() : QString();
}

bool isMeetingPrompt(const QVariantMap &userInfo)
{
    return typeOf(userInfo) == promptType;
}

} // namespace quendel::MeetingNotifications
