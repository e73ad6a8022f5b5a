/*
 * Supplies the message for a failed settings save; the English sentence is also its localization
 * key.
 */
#include "calendar/calendarpreferencesaveerror.h"

namespace quendel {

QString CalendarPreferenceSaveError::localizationKey() const
{
    return defaultText();
}

QString CalendarPreferenceSaveError::defaultText() const
{
    return QStringLiteral("Calendar settings could not be saved. Please try again shortly.");
}

} // namespace quendel
