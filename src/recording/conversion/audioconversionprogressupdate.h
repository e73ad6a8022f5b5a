#pragma once

#include <QUuid>
#include <optional>

namespace quendel {

/// One progress report of a conversion job. An absent value means "not available": views show a
/// percentage when the fraction is known, else the seconds, else a plain "converting" state.
struct AudioConversionProgressUpdate {
    QUuid jobID;
    std::optional<double> fractionCompleted;
    std::optional<double> timeSeconds;
    std::optional<double> totalDuration;

    bool operator==(const AudioConversionProgressUpdate &) const = default;
};

} // namespace quendel
