#pragma once

#include "api/models/transcriptdetail.h"
#include "api/models/transcriptutterance.h"
#include "transcripts/reader/transcriptreaderpresentation.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace quendel {

/// What the content actions act on: the transcript, the kind of content on screen and its text.
struct TranscriptContentTarget {
    QString transcriptUUID;
    /// "formatted_text", "utterances", "translate", "summary", or an AI output's raw value.
    QString type;
    QString text;

    bool operator==(const TranscriptContentTarget &) const = default;
};

/// A negative-feedback report being written: the window presents the feedback sheet for it.
struct TranscriptFeedbackDraft {
    QUuid id;
    QString transcriptUUID;
    QString type;
    QString title;

    bool operator==(const TranscriptFeedbackDraft &) const = default;
};

/// The target for `type` and `text` of `detail`; none when the text, the detail's uuid or the type
/// is blank. The text is trimmed.
std::optional<TranscriptContentTarget> makeTranscriptContentTarget(const QString &type, const QString &text,
                                                                   const TranscriptDetail &detail);

/// The utterances as plain text: "speaker: text" (or the text alone without a speaker) for each
/// utterance with text, one blank line between them.
QString joinedUtteranceText(const QList<TranscriptUtterance> &utterances);

/// Whether any utterance has text once trimmed.
bool hasNonBlankUtterance(const QList<TranscriptUtterance> &utterances);

/// The words a feedback draft names its content with ("transcript", "summary", "action items" …).
QString feedbackTypeTitle(const QString &contentType);
/// Whether that title names many things ("utterances", "action items"), so a sentence says "these", not "this".
bool feedbackTypeTitleIsPlural(const QString &contentType);

/// `text` trimmed; none when absent or blank.
std::optional<QString> trimmedModelText(const std::optional<QString> &text);

} // namespace quendel
