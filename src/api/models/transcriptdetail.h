#pragma once

#include "api/json/jsoncursor.h"
#include "api/json/jsontext.h"
#include "api/models/transcriptaccessmetadata.h"
#include "api/models/transcriptchatentry.h"
#include "api/models/transcriptcollection.h"
#include "api/models/transcriptutterancecontent.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One whole transcript: text, utterances, chat history, summary and translation texts.
///
/// `utterances()` and `utteranceContent()` are derived from `utterancesRaw` when first asked for: after changing
/// `utterancesRaw` of a copy, call `deriveUtteranceContent()`.
struct TranscriptDetail {
    QString recordId;
    QString uuid;
    std::optional<QString> fileId;
    QString source;
    /// Absent when the service sent no chat (not the same as an empty history).
    std::optional<QList<TranscriptChatEntry>> chat;
    QString text;
    std::optional<QString> wordsRaw;
    /// The utterances as JSON text: the text the service sent, quoted or as the reply's own list (kept as
    /// the reply's bytes until the text is asked for).
    std::optional<JsonText> utterancesRaw;
    QString headline;
    std::optional<QString> summary;
    std::optional<QString> translate;
    /// Seconds.
    std::optional<qint64> duration;
    /// Seconds since 1970.
    std::optional<double> createdAt;
    bool isStarred = false;
    std::optional<TranscriptCollection> collection;
    QList<TranscriptCollection> collections;
    std::optional<TranscriptAccessMetadata> access;

    /// `headline` when it is not empty, else the localized "Untitled transcript".
    QString displayTitle() const;
    /// `text` trimmed, else the localized "No transcript text available yet.".
    QString displayText() const;

    /// The utterances of `utterancesRaw` (none when it is absent or unreadable).
    const QList<TranscriptUtterance> &utterances() const;
    /// Those utterances with their speakers and paragraphs.
    const TranscriptUtteranceContent &utteranceContent() const;
    /// Lets `utterances()` and `utteranceContent()` follow a changed `utterancesRaw`.
    void deriveUtteranceContent();
    /// A copy with `collection` the first of `list` (none for an empty list), `collections` the list;
    /// every other field unchanged.
    TranscriptDetail replacingCollections(const QList<TranscriptCollection> &list) const;

    bool operator==(const TranscriptDetail &) const = default;

    /// Fails like a summary (except that "uuid" may be missing), and on a non-text "formattedText",
    /// "text", "summary" or "translate", and a "chat" that is not a list of objects.
    static TranscriptDetail decode(const JsonObject &object);
    /// The same under the cursor, the utterances read as they come; chat, collections and access facts
    /// are left to the document readers.
    static TranscriptDetail decode(JsonCursorValue &object);

private:
    LazyUtteranceContent m_utteranceContent;
};

} // namespace quendel
