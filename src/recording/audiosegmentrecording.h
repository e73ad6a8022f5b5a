#pragma once

#include "core/cancellationtoken.h"
#include "recording/recordingerror.h"
#include "recording/trackinfo.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quendel {

/// The tracks of a segment whose mix failed (a full disk, say), kept on disk so the segment can
/// still be mixed later into `outputPath`.
struct UnmixedSegment {
    std::optional<TrackInfo> system;
    std::optional<TrackInfo> microphone;
    QString outputPath;

    /// The track files it keeps on disk.
    QStringList trackPaths() const
    {
        QStringList paths;
        for (const auto *track : {&system, &microphone}) {
            if (*track)
                paths.append((*track)->filePath);
        }
        return paths;
    }
};

/// How a segmented session drives the recorder of one segment.
class AudioSegmentRecording {
public:
    /// Called, on any thread, when recording cannot go on (the sound server stayed away, a track
    /// could not be written or the disk is full), with why; the owner then stops the recorder,
    /// which keeps what was captured before.
    using InterruptionHandler = std::function<void(std::shared_ptr<const Error>)>;

    virtual ~AudioSegmentRecording() = default;
    /// Starts recording; returns the path the segment's file will have. Throws
    /// `CancellationError` when `token` is cancelled before or during the start, else the
    /// start's error.
    virtual QCoro::Task<QString> start(CancellationToken token = {}) = 0;
    /// Stops recording; the finished segment file, or none. Never throws.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;

    /// After a `stop` that returned none: the tracks left on disk for a later mix, once.
    virtual std::optional<UnmixedSegment> takeUnmixedSegment() { return std::nullopt; }
    /// Set before `start`.
    virtual void setInterruptionHandler(InterruptionHandler) {}
    /// Called, on any thread, when a microphone joins the running segment or leaves it (the new
    /// `microphoneInUse`). Set before `start`.
    virtual void setMicrophoneHandler(std::function<void(bool)>) {}
    /// Whether the running segment records a microphone; false when the only input is the
    /// monitor of an output, which would record the system audio a second time.
    virtual bool microphoneInUse() const { return true; }
};

} // namespace quendel
