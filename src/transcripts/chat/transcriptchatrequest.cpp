/*
 * Encodes a chat question as JSON and counts its characters.
 */
#include "transcripts/chat/transcriptchatrequest.h"

#include <QTextBoundaryFinder>
#include <nlohmann/json.hpp>

namespace quendel {

QByteArray TranscriptChatRequest::encoded() const
{
    nlohmann::ordered_json body;
    body["uuid"] = uuid.toStdString();
    body["query"] = query.toStdString();
    // An indent of -1 gives one compact line; the replace handler puts U+FFFD for invalid UTF-8
    // where the default would throw.
    return QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 questionLength(const QString &question)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, question);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace quendel
