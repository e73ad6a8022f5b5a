#pragma once

#include "core/cancellationtoken.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace quendel {

/// How a segmented session drives the recorder of one segment.
class AudioSegmentRecording {
public:
    virtual ~AudioSegmentRecording() = default;
    /// Starts recording; returns the path the segment's file will have. Throws
    /// `CancellationError` when `token` is cancelled before or during the start, else the
    /// start's error.
    virtual QCoro::Task<QString> start(CancellationToken token = {}) = 0;
    /// Stops recording; the finished segment file, or none. Never throws.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
};

} // namespace quendel
