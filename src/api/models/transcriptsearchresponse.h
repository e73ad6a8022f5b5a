#pragma once

#include "api/models/transcriptsummary.h"

#include <QList>
#include <optional>

namespace quendel {

/// One search result.
struct TranscriptSearchHit {
    std::optional<TranscriptSummary> document;

    static TranscriptSearchHit decode(const JsonObject &object);
};

/// One page of search results; "hits" is required.
struct TranscriptSearchResponse {
    QList<TranscriptSearchHit> hits;

    /// The documents of the hits that have one, in order.
    QList<TranscriptSummary> documents() const;

    static TranscriptSearchResponse decode(const JsonObject &object);
};

} // namespace quendel
