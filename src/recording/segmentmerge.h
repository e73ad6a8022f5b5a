#pragma once

#include <QString>
#include <QStringList>

namespace quendel {

/// Rate and channel count of an audio file.
struct SegmentFormat {
    double sampleRate = 0;
    int channels = 0;
};

/// The format of a segment file. Throws `SegmentedRecordingError::concatFailed`.
SegmentFormat readSegmentFormat(const QString &path);

/// Joins the segment files, in order, into one 32-bit float WAVE file (RF64 while it is past
/// 4 GiB) at the first segment's rate and channel count, replacing `outputPath`. A segment of
/// another rate or channel count is converted rather than refused, so a recording stays sendable.
/// Deletes nothing, neither the segments nor a partial output. Throws `SegmentedRecordingError`
/// (`noAudioSegments`, `concatFailed`).
void mergeSegments(const QStringList &segmentPaths, const QString &outputPath);

} // namespace quendel
