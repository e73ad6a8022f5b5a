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

LazyUtteranceContent::LazyUtteranceContent() : m_state(std::make_shared<State>()) {}

LazyUtteranceContent::LazyUtteranceContent(QList<TranscriptUtterance> decoded) : LazyUtteranceContent()
{
    m_state->utterances = std::move(decoded);
    std::call_once(m_state->utterancesRead, [] {});
}

const QList<TranscriptUtterance> &LazyUtteranceContent::utterances(const std::optional<JsonText> &utterancesJSONText) const
{
    State &state = *m_state;
    std::call_once(state.utterancesRead, [&] {
        if (utterancesJSONText)
            state.utterances = decodeUtterancesFromJSONText(utterancesJSONText->text());
    });
    return state.utterances;
}

const TranscriptUtteranceContent &LazyUtteranceContent::content(const std::optional<JsonText> &utterancesJSONText) const
{
    State &state = *m_state;
    std::call_once(state.contentBuilt,
                   [&] { state.content = TranscriptUtteranceContent(utterances(utterancesJSONText)); });
    return state.content;
}

} // namespace quendel
