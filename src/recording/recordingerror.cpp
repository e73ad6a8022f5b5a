#include "recording/recordingerror.h"

namespace quendel {

QString RecordingError::localizationKey() const
{
    switch (m_kind) {
    case microphoneDenied:
        return QStringLiteral("recording.error.microphone_denied");
    case screenCaptureDenied:
        // This case is about access to the audio of other programs, hence its key.
        return QStringLiteral("recording.error.audio_capture_denied");
    case systemAudioUnavailable:
        return QStringLiteral("recording.error.system_audio_unavailable");
    case fileCreationFailed:
        return QStringLiteral("recording.error.file_creation_failed");
    case audioFormatUnsupported:
        return QStringLiteral("recording.error.audio_format_unsupported");
    case storageUnavailable:
        return QStringLiteral("recording.error.storage_unavailable");
    }
    return {};
}

QString RecordingError::defaultText() const
{
    switch (m_kind) {
    case microphoneDenied:
        return QStringLiteral(
            "Microphone access is required. Enable it in System Settings > Privacy & Security > Microphone.");
    case screenCaptureDenied:
        return QStringLiteral("Audio capture access is required to record system audio. Enable it in System "
                              "Settings > Privacy & Security > Audio Capture.");
    case systemAudioUnavailable:
        return QStringLiteral("System audio capture requires macOS 14.2 or later.");
    case fileCreationFailed:
        return QStringLiteral("Unable to create the recording file.");
    case audioFormatUnsupported:
        return QStringLiteral("Unsupported audio format for recording.");
    case storageUnavailable:
        return QStringLiteral("Recording storage is unavailable.");
    }
    return {};
}

} // namespace quendel
