#pragma once

#include <QString>
#include <exception>

namespace quendel {

/// The text to show and log for a caught failure: the error's own text, or a generic one for
/// something that is no exception of ours.
QString failureDescription(const std::exception_ptr &failure);

} // namespace quendel
