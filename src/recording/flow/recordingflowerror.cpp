#include "recording/flow/recordingflowerror.h"

namespace quendel {

QString RecordingFlowError::localizationKey() const
{
    return m_kind == uploadUnavailable ? QStringLiteral("recording.error.sign_in_required")
                                       : QStringLiteral("recording.error.missing_session");
}

QString RecordingFlowError::defaultText() const
{
    return m_kind == uploadUnavailable ? QStringLiteral("You must be signed in to send recordings.")
                                       : QStringLiteral("No active recording session was found.");
}

} // namespace quendel
