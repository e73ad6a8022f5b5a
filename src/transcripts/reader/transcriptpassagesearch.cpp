/*
 * Turns find text or a citation time into places in a transcript. The find path trims the query
 * once, walks the utterances in order and gathers the matches of each. The citation path tries the
 * time first and falls back to that same text search, keeping its first result. Indices count the
 * full list, so a skipped blank utterance doesn't shift the ones after it.
 */
#include "transcripts/reader/transcriptpassagesearch.h"

#include "transcripts/reader/foldedtext.h"

#include <cmath>

namespace quendel {

QList<TranscriptPassage> findPassagesInUtterance(qsizetype index, const TranscriptUtterance &utterance,
                                                 const std::optional<QString> &speakerFilter, const QString &query)
{
    // Only the speaker is trimmed, and case counts, so a filter with outer spaces matches nobody.
    if (speakerFilter && utterance.speaker.trimmed() != *speakerFilter)
        return {};
    const QString text = utterance.text.trimmed();
    if (text.isEmpty())
        return {};
    if (query.isEmpty())
        return {TranscriptPassage{index, std::nullopt}};
    QList<TranscriptPassage> passages;
    for (const TextRange &range : findFoldedMatches(text, query))
        passages.append({index, range});
    return passages;
}

QList<TranscriptPassage> findTranscriptPassages(const QList<TranscriptUtterance> &utterances, const QString &query,
                                                const std::optional<QString> &speakerFilter)
{
    const QString trimmed = query.trimmed();
    if (!speakerFilter && trimmed.isEmpty())
        return {};
    QList<TranscriptPassage> passages;
    for (qsizetype index = 0; index < utterances.size(); ++index)
        passages.append(findPassagesInUtterance(index, utterances[index], speakerFilter, trimmed));
    return passages;
}

namespace {

std::optional<TranscriptPassage> passageAtTime(const QList<TranscriptUtterance> &utterances, double startMs)
{
    // Exact starts are tried over the whole list first: for 5000, an utterance starting there wins
    // over an earlier one spanning 4000 to 6000.
    for (qsizetype index = 0; index < utterances.size(); ++index) {
        if (utterances[index].start && double(*utterances[index].start) == startMs)
            return TranscriptPassage{index, std::nullopt};
    }
    for (qsizetype index = 0; index < utterances.size(); ++index) {
        const TranscriptUtterance &utterance = utterances[index];
        if (!utterance.start || *utterance.start < 0)
            continue;
        std::optional<qint64> end = utterance.end;
        // A missing end borrows the next known start, skipping utterances without one: starts
        // 1000, none, 4000 give the first a span of 1000 to 4000.
        for (qsizetype later = index + 1; !end && later < utterances.size(); ++later)
            end = utterances[later].start;
        const double start = double(*utterance.start);
        // With no end and no later start the span is empty, so such an utterance is found only by
        // its exact start.
        const double until = double(end.value_or(*utterance.start));
        if (start <= startMs && startMs < until)
            return TranscriptPassage{index, std::nullopt};
    }
    return std::nullopt;
}

} // namespace

std::optional<TranscriptPassage> passageForCitationTime(const QList<TranscriptUtterance> &utterances,
                                                        std::optional<double> startMs, const QString &excerpt)
{
    if (startMs && std::isfinite(*startMs) && *startMs >= 0 && !utterances.isEmpty()) {
        if (auto passage = passageAtTime(utterances, *startMs))
            return passage;
    }
    const QString trimmed = excerpt.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QList<TranscriptPassage> found = findTranscriptPassages(utterances, trimmed, std::nullopt);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace quendel
