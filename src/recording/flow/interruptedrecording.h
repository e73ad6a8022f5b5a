#pragma once

#include "recording/recordingdestination.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quendel {

/// What a recording that ended without the application's say (a crash, a kill, a power loss, a
/// quit while recording) left in the recordings folder: the files of its finished segments and
/// the track files of segments that were never mixed.
struct InterruptedRecording {
    /// The two tracks of one segment and where their mix goes.
    struct UnmixedSegment {
        QString mixPath;
        QString systemTrackPath;
        QString microphoneTrackPath;
    };
    /// One piece in recording order: a segment file, or an unmixed segment.
    struct Piece {
        QString segmentPath;
        std::optional<UnmixedSegment> unmixed;
    };

    QList<Piece> pieces;

    bool isEmpty() const { return pieces.isEmpty(); }
    /// Every file the pieces hold.
    QStringList filePaths() const;
    /// Where the recovered recording goes: the first piece's name, which holds when the take began.
    QString recoveredPath() const;
    /// When the take began, read from the first piece's name; invalid when the name holds none.
    QDateTime startedAt() const;
    /// When the take was last written to: the latest change of its files.
    QDateTime endedAt() const;

    /// The recording and track files now in `folder`, oldest first by the time in their names.
    static InterruptedRecording find(const QString &folder = recordingsFolderPath());
};

/// Mixes the unmixed segments, joins every readable piece, in order, into the recording's
/// `recoveredPath` and then deletes the pieces; a piece that cannot be read is left out. The file
/// keeps the take's name and, as its modification time, when the take ended, so that a recording
/// recovered again (offered again later) is the same file, named and dated as before. A single
/// finished file is the recording as it is. Returns the path. Throws `SegmentedRecordingError` when
/// nothing can be read (the pieces then stay). Blocking.
QString recoverInterruptedRecording(const InterruptedRecording &recording);

/// Makes a track file that a process left unclosed readable to its end: a CAF file's audio data
/// chunk is given the length the file really has. Returns whether the file is a CAF file whose
/// data chunk was found.
bool repairTrackLength(const QString &path);

} // namespace quendel
