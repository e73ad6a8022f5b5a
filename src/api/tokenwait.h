#pragma once

#include "core/cancellationtoken.h"

#include <QString>
#include <QCoro/QCoroTask>
#include <optional>

namespace quendel {

/// Awaits an access token (`fetching`, already started) unless `cancellation` is cancelled first:
/// then the wait ends with the cancellation error on the next event-loop turn, and the fetch, which
/// other callers may share, goes on by itself with its outcome dropped. Without a token it is a plain
/// wait. Main thread.
QCoro::Task<QString> waitForToken(QCoro::Task<QString> fetching, std::optional<CancellationToken> cancellation);

} // namespace quendel
