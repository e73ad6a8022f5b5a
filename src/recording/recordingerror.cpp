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

// The texts point at what a Linux desktop user can check: its sound server and sound settings.
QString RecordingError::defaultText() const
{
    switch (m_kind) {
    case microphoneDenied:
        return QStringLiteral(
            "Microphone access is required. Check that an input device is connected and not blocked in your sound "
            "settings.");
    case screenCaptureDenied:
        return QStringLiteral("Audio capture access is required to record system audio. Check that the sound server "
                              "allows recording its output.");
    case systemAudioUnavailable:
        return QStringLiteral("System audio capture requires a running PulseAudio or PipeWire sound server.");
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
