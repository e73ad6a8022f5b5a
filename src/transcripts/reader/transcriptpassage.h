#pragma once

#include "transcripts/reader/textrange.h"

#include <QUuid>
#include <optional>

namespace quendel {

/// A place in a transcript: the utterance at `index` of the full utterance list (blank ones
/// counted) and, optionally, a span of its trimmed text; no span means the whole utterance.
struct TranscriptPassage {
    qsizetype index = 0;
    std::optional<TextRange> range;

    bool operator==(const TranscriptPassage &) const = default;
};

/// A request to scroll to and flash a passage. Every request carries a fresh id, so asking twice for
/// the same passage is two requests; the reader acts on each id once.
struct TranscriptNavigationRequest {
    QUuid id;
    TranscriptPassage passage;

    bool operator==(const TranscriptNavigationRequest &) const = default;

    /// A request with a new random id.
    static TranscriptNavigationRequest to(TranscriptPassage passage) { return {QUuid::createUuid(), passage}; }
};

} // namespace quendel
