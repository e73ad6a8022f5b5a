#include "notifications/meetingnotifications.h"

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
    const QString stop = QStringLiteral("Stop recording");
    const QString keep = QStringLiteral("Keep recording");
    return NotificationCategory{
        recordingEndCategory,
        {
            {stopRecordingAction, localizedText(stop, stop), true},
            {keepRecordingAction, localizedText(keep, keep), false},
        },
        true,
    };
}

QString typeOf(const QVariantMap &userInfo)
{
    const QVariant type = userInfo.value(typeKey);
    return type.typeId() == QMetaType::QString ? type.toString() : QString();
}

bool isMeetingPrompt(const QVariantMap &userInfo)
{
    return typeOf(userInfo) == promptType;
}

} // namespace quendel::MeetingNotifications
