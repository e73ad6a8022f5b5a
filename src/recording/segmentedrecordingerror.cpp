#include "recording/segmentedrecordingerror.h"

namespace quendel {

QString SegmentedRecordingError::localizationKey() const
{
    switch (m_kind) {
    case alreadyFinalized:
        return QStringLiteral("recording.error.already_finalized");
    case notRecording:
        return QStringLiteral("recording.error.not_recording");
    case segmentFinalizationFailed:
        return QStringLiteral("recording.error.segment_finalization_failed");
    case noAudioSegments:
        return QStringLiteral("recording.error.no_audio_segments");
    case segmentFormatMismatch:
        return QStringLiteral("recording.error.segment_format_mismatch");
    case concatFailed:
        return QStringLiteral("recording.error.concat_failed");
    }
    return {};
}

QString SegmentedRecordingError::defaultText() const
{
    switch (m_kind) {
    case alreadyFinalized:
        return QStringLiteral("This recording session has already been finalized.");
    case notRecording:
        return QStringLiteral("Recording is not currently running.");
    case segmentFinalizationFailed:
        return QStringLiteral("Unable to finalize the current recording segment.");
    case noAudioSegments:
        return QStringLiteral("No audio was captured for this session.");
    case segmentFormatMismatch:
        return QStringLiteral("Paused segments used incompatible audio formats and could not be merged.");
    case concatFailed:
        return QStringLiteral("Unable to merge paused recording segments into one output file.");
    }
    return {};
}

} // namespace quendel
