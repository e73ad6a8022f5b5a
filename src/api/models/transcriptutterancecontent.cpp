#include "api/models/transcriptutterancecontent.h"

#include <QSet>

namespace quendel {

TranscriptUtteranceContent::TranscriptUtteranceContent(QList<TranscriptUtterance> list)
    : utterances(std::move(list))
{
    QSet<QString> seen;
    QStringList paragraphs;
    for (const TranscriptUtterance &utterance : std::as_const(utterances)) {
        const QString name = utterance.speaker.trimmed();
        if (!name.isEmpty()) {
            const QString folded = name.toLower();
            if (!seen.contains(folded)) {
                seen.insert(folded);
                speakers.append(name);
            }
        }
        const QString body = utterance.text.trimmed();
        if (body.isEmpty())
            continue;
        paragraphs.append(name.isEmpty() ? body : name + QStringLiteral(": ") + body);
    }
    displayText = paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace quendel
