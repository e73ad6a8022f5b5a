#pragma once

#include "api/json/jsontext.h"
#include "api/models/transcriptutterance.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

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

/// A record's utterances and their content, each built when first asked for: the utterances from those the
/// record decoded with it, or else from their JSON text; the content from the utterances. Copies share
/// what was built (also across threads). It follows the text it is asked with, so it takes no part in
/// comparing records.
class LazyUtteranceContent {
public:
    /// Utterances to be read from the JSON text.
    LazyUtteranceContent();
    /// Utterances already decoded from that text.
    explicit LazyUtteranceContent(QList<TranscriptUtterance> decoded);

    const QList<TranscriptUtterance> &utterances(const std::optional<JsonText> &utterancesJSONText) const;
    const TranscriptUtteranceContent &content(const std::optional<JsonText> &utterancesJSONText) const;

    bool operator==(const LazyUtteranceContent &) const { return true; }

private:
    struct State {
        std::once_flag utterancesRead;
        QList<TranscriptUtterance> utterances;
        std::once_flag contentBuilt;
        TranscriptUtteranceContent content;
    };
    std::shared_ptr<State> m_state;
};

} // namespace quendel
