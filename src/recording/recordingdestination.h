#pragma once

#include "core/clock.h"

#include <QString>

namespace quendel {

/// The folder that holds everything the recording engine stores: "Quendel" in the user's data
/// folder, or in the temporary folder when there is none. Not created here.
QString recordingStorageRoot();

/// "Quendel Recordings" inside the storage root; every recording and track file lies directly in it.
QString recordingsFolderPath();

/// Where one recording is written and where the finished file is to lie.
struct RecordingDestination {
    QString folderPath;
    QString tempPath;
    QString finalPath;

    /// A fresh, unused name "Quendel_<local date and time>[_N].wav" in the recordings folder,
    /// which is created when missing. Throws `RecordingError::storageUnavailable`.
    static RecordingDestination make(const Clock &clock = Clock::system());
};

/// The files of one running two-track recording: its destination and its two CAF track files.
struct RecordingSession {
    RecordingDestination destination;
    QString systemTrackPath;
    QString micTrackPath;

    /// A fresh destination and two unused track names beside it; throws what
    /// `RecordingDestination::make` throws.
    static RecordingSession make(const Clock &clock = Clock::system());
};

/// Moves a finished recording to its final name (a free "_N" variant when that is taken) and
/// returns where it now lies. Throws `std::runtime_error` when the move fails.
QString moveRecordingToFinalURL(const RecordingDestination &destination);

/// Deletes the file at `path` when there is one; failures are ignored.
void removeItemIfExists(const QString &path);

} // namespace quendel
