#pragma once

#include "api/models/transcriptcollection.h"
#include "api/models/transcriptsummary.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The rows that pass the library filter, in their order: starred ones only when `favouritesOnly`,
/// and only those of `collection` when one is given.
QList<TranscriptSummary> filterTranscriptRows(const QList<TranscriptSummary> &rows,
                                              const std::optional<TranscriptCollection> &collection,
                                              bool favouritesOnly);

/// The rows whose title (or "Untitled transcript"), source or collection names (each trimmed, a
/// blank one read as "Untitled collection", joined by spaces) contain `query`, trimmed, in any
/// letter case. Nothing for a blank query.
QList<TranscriptSummary> matchTranscriptRows(const QList<TranscriptSummary> &rows, const QString &query);

} // namespace quendel
