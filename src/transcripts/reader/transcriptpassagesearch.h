#pragma once

#include "api/models/transcriptutterance.h"
#include "transcripts/reader/transcriptpassage.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The passages of one utterance (at source index `index`) that the find bar shows: nothing when
/// `speakerFilter` is given and differs from the trimmed speaker, or when the trimmed text is empty;
/// the whole utterance for an empty `query`; else every non-overlapping match of `query` (already
/// trimmed), ignoring case and accents, as a range of the trimmed text.
QList<TranscriptPassage> findPassagesInUtterance(qsizetype index, const TranscriptUtterance &utterance,
                                                 const std::optional<QString> &speakerFilter, const QString &query);

/// The passages of every utterance for `query` (trimmed here) and an optional speaker filter, in
/// utterance and text order. A blank query without a filter finds nothing.
QList<TranscriptPassage> findTranscriptPassages(const QList<TranscriptUtterance> &utterances, const QString &query,
                                                const std::optional<QString> &speakerFilter);

/// The passage an Ask citation points to: the utterance starting exactly at `startMs`, else the one
/// whose span holds it; without a usable time (absent, not finite, negative) or a hit, the first
/// passage that holds the trimmed excerpt.
std::optional<TranscriptPassage> passageForCitationTime(const QList<TranscriptUtterance> &utterances,
                                                        std::optional<double> startMs, const QString &excerpt);

} // namespace quendel
