#pragma once

#include "recording/recordingdestination.h"
#include "recording/takerecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace quendel {

/// What a take that ended without the application's say (a crash, a kill, a power loss, a quit
/// while recording) left in the recordings folder: the files of its finished segments and the
/// track files of segments that were never mixed, found by the take's record.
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
    /// The take's record and where it lies; none for the files of an earlier version, which
    /// wrote none and are recovered together as one recording.
    std::optional<TakeRecord> take;
    QString takeRecordPath;
    /// Files of the take that hold nothing its pieces lack (tracks of segments already joined):
    /// deleted once it is recovered.
    QStringList leftovers;

    bool isEmpty() const { return pieces.isEmpty(); }
    /// Every file the pieces hold.
    QStringList filePaths() const;
    /// Where the recovered recording goes: the first piece's name, which holds when the take began.
    QString recoveredPath() const;
    /// When the take began, as its record says, else read from the first piece's name; invalid
    /// when neither tells.
    QDateTime startedAt() const;
    /// When the take's audio ended: as its record says, once a recovery read it, else the latest
    /// change of its files.
    QDateTime endedAt() const;

    /// The takes now in `folder`, each with its own pieces in recording order, oldest first by the
    /// time in their first piece's name. Files no record claims (an earlier version's) make one
    /// recording together. The folder may hold what someone else put there: only plain files (no
    /// links, FIFOs or devices) of the engine's names are taken, and a record only when it names
    /// its own take (its first segment bears the record's name) and claims no file that another
    /// record names too or that names another take; anything else is left alone, and logged.
    /// `spent`, when given, receives what is to go without an offer: converted copies (each send
    /// converts anew), files a killed process left unfinished before it put them in place, and the
    /// records whose segments are gone, with the files they alone claim.
    /// Does not block on anything the folder holds.
    static QList<InterruptedRecording> find(const QString &folder = recordingsFolderPath(), QStringList *spent = nullptr);
};

/// Mixes the unmixed segments, joins every readable piece, in order, into the recording's
/// `recoveredPath` and then deletes the pieces and the leftovers; a piece that cannot be read is
/// left out. The take's record then lists the one file. The file
/// keeps the take's name and, as its modification time, when the take ended, so that a recording
/// recovered again (offered again later) is the same file, named and dated as before. A single
/// finished file is the recording as it is. Returns the path; empty when the take held no audio at
/// all (stopped before any came), whose files and record are then deleted. Throws
/// `StorageFullError` when the disk has no room to finish it, or `SegmentedRecordingError` when
/// nothing can be read (the pieces then stay). Blocking. The take's end is kept in its record
/// before anything changes, so that a recovery interrupted in turn does not date it.
QString recoverInterruptedRecording(const InterruptedRecording &recording);

/// Makes a track file that a process left unclosed readable to its end: a CAF file's audio data
/// chunk is given the length the file really has. Returns whether the file is a CAF file whose
/// data chunk was found.
bool repairTrackLength(const QString &path);

} // namespace quendel
