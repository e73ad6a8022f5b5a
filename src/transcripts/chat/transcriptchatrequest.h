#pragma once

#include <QByteArray>
#include <QString>

namespace quendel {

/// The body of a chat request: the transcript asked about and the trimmed question.
struct TranscriptChatRequest {
    QString uuid;
    QString query;

    /// {"uuid": …, "query": …}, keys in that order.
    QByteArray encoded() const;
};

/// The number of characters of a question as a reader counts them (grapheme clusters), for logs.
qint64 questionLength(const QString &question);

} // namespace quendel
