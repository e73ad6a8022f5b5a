#include "recording/flow/recordingflowerror.h"

namespace quendel {

QString RecordingFlowError::localizationKey() const
{
    switch (m_kind) {
    case uploadUnavailable:
        return QStringLiteral("recording.error.sign_in_required");
    case missingSession:
        return QStringLiteral("recording.error.missing_session");
    case signInToSend:
        return QStringLiteral("recording.error.sign_in_to_send");
    case keptForRecordingAccount:
        return QStringLiteral("recording.error.kept_for_recording_account");
    }
    return {};
}

QString RecordingFlowError::defaultText() const
{
    switch (m_kind) {
    case uploadUnavailable:
        return QStringLiteral("You must be signed in to send recordings.");
    case missingSession:
        return QStringLiteral("No active recording session was found.");
    case signInToSend:
        return QStringLiteral("Sign in to send this recording. It is kept until then.");
    case keptForRecordingAccount:
        return QStringLiteral("Not sent: this recording was made with another account. It is kept.");
    }
    return {};
}

} // namespace quendel
