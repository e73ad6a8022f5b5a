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

/// Segments a merge could not take whole.
struct MergeLosses {
    /// Missing or unreadable: left out.
    QStringList lost;
    /// A read failed part-way: the part before it is in the output.
    QStringList cutShort;
    bool isEmpty() const { return lost.isEmpty() && cutShort.isEmpty(); }
};

/// Joins the segment files, in order, into one 32-bit float WAVE file (RF64 while it is past
/// 4 GiB) at the first readable segment's rate and channel count, replacing `outputPath`. A
/// segment of another rate or channel count is converted rather than refused, and one that cannot
/// be read is left out and reported, so the rest of a recording stays sendable. Deletes nothing,
/// neither the segments nor a partial output. Throws `SegmentedRecordingError`
/// (`noAudioSegments`; `concatFailed` when no segment can be read or the output cannot be written).
MergeLosses mergeSegments(const QStringList &segmentPaths, const QString &outputPath);

} // namespace quendel
