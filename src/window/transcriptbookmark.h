#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <optional>

class QSettings;

namespace quendel {

/// A bookmarked passage: a whole utterance (location and length 0) or a span of its trimmed text,
/// in UTF-16 units. The utterance's start when it was made ties the bookmark to that utterance.
struct TranscriptBookmark {
    /// The utterance's position in the transcript's full utterance list.
    int index = 0;
    /// Milliseconds; absent when the utterance had no start.
    std::optional<qint64> start;
    int location = 0;
    int length = 0;

    /// "index:location:length"; the start takes no part.
    QString id() const;
    bool operator==(const TranscriptBookmark &) const = default;
};

/// The bookmarks stored under `key` that still fit `utterances`, in stored order. Missing, foreign or
/// damaged data gives an empty list; nothing stored is rewritten.
QList<TranscriptBookmark> loadTranscriptBookmarks(const QString &key, const QList<TranscriptUtterance> &utterances,
                                                  QSettings &settings);

/// Stores `bookmarks` under `key` as a JSON array; an empty list removes the key.
void saveTranscriptBookmarks(const QList<TranscriptBookmark> &bookmarks, const QString &key, QSettings &settings);

} // namespace quendel
