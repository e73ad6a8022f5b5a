#pragma once

#include "api/models/transcriptsummary.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One run of the list model's page loop: the rows that passed the library filter and where the
/// list goes on.
struct FilteredTranscriptPage {
    /// In the service's order.
    QList<TranscriptSummary> transcripts;
    /// The first count a response of the run carried.
    std::optional<qint64> count;
    /// The last response said so and had rows.
    bool hasMore = false;
    /// The last row of the last response; none when that response was empty.
    std::optional<QString> nextCursorId;
    /// The first row of the first response with rows.
    std::optional<QString> latestCursorId;
};

} // namespace quendel
