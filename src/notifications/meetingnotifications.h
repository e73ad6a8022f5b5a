#pragma once

#include "platform/notifications/notificationcategory.h"

#include <QString>
#include <QVariantMap>

namespace quendel {

/// The two kinds of meeting notification: the service's prompt when a calendar meeting starts
/// (record or join it) and the reminder at the end of the meeting being recorded (stop or keep
/// recording), with the names of their buttons and values.
namespace MeetingNotifications {

inline const QString promptCategory = QStringLiteral("CALENDAR_RECORDING_PROMPT");
inline const QString recordingEndCategory = QStringLiteral("CALENDAR_RECORDING_END");

inline const QString startRecordingAction = QStringLiteral("START_RECORDING");
inline const QString joinMeetingAction = QStringLiteral("JOIN_MEETING");
inline const QString stopRecordingAction = QStringLiteral("STOP_CALENDAR_RECORDING");
inline const QString keepRecordingAction = QStringLiteral("KEEP_CALENDAR_RECORDING");

inline const QString typeKey = QStringLiteral("type");
inline const QString promptType = QStringLiteral("calendar_recording_prompt");
inline const QString recordingEndedType = QStringLiteral("calendar_recording_ended");
inline const QString eventKeyKey = QStringLiteral("calendar_event_key");
inline const QString reminderIdKey = QStringLiteral("recording_reminder_id");

/// Record and Join, each bringing the application to the front.
NotificationCategory promptCategoryDefinition();
/// Stop recording (to the front) and Keep recording; a dismissal is answered too.
NotificationCategory recordingEndCategoryDefinition();

/// The value of "type" when it is text, else "".
QString typeOf(const QVariantMap &userInfo);
bool isMeetingPrompt(const QVariantMap &userInfo);

} // namespace MeetingNotifications

} // namespace quendel
