#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// The length of the audio file at `path` in seconds, when it can be read and is finite and above 0.
std::optional<double> mediaDuration(const QString &path);

} // namespace quendel
