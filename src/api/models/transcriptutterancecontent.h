#pragma once

#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quendel {

/// What a transcript's utterances show: the distinct speakers and the transcript as plain paragraphs.
struct TranscriptUtteranceContent {
    /// The content of an empty list.
    TranscriptUtteranceContent() = default;
    explicit TranscriptUtteranceContent(QList<TranscriptUtterance> utterances);

    /// The list it was built from, unchanged.
    QList<TranscriptUtterance> utterances;
    /// Speaker names, trimmed, each once regardless of letter case, in first-seen order.
    QStringList speakers;
    /// "Speaker: text" paragraphs (the text alone without a speaker) joined by a blank line;
    /// utterances with blank text give no paragraph.
    QString displayText;

    bool operator==(const TranscriptUtteranceContent &) const = default;
};

} // namespace quendel
