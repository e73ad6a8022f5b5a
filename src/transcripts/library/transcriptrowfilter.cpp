#include "transcripts/library/transcriptrowfilter.h"

#include "core/localizedtext.h"
#include "transcripts/library/libraryutilities.h"

namespace quendel {

QList<TranscriptSummary> filterTranscriptRows(const QList<TranscriptSummary> &rows,
                                              const std::optional<TranscriptCollection> &collection,
                                              bool favouritesOnly)
{
    if (!favouritesOnly && !collection)
        return rows;
    QList<TranscriptSummary> kept;
    for (const TranscriptSummary &row : rows) {
        if (favouritesOnly && !row.isStarred)
            continue;
        if (collection && !transcriptBelongsToCollection(row.collections, *collection))
            continue;
        kept.append(row);
    }
    return kept;
}

QList<TranscriptSummary> matchTranscriptRows(const QList<TranscriptSummary> &rows, const QString &query)
{
    const QString needle = query.trimmed();
    if (needle.isEmpty())
        return {};
    // Looked up once per keystroke, not once per row.
    const QString untitledTranscript =
        localizedText(QStringLiteral("transcript.untitled"), QStringLiteral("Untitled transcript"));
    const QString untitledCollection =
        localizedText(QStringLiteral("collection.untitled"), QStringLiteral("Untitled collection"));
    // Only a query with a blank can match across two joined names.
    const bool spansNames = needle.contains(QLatin1Char(' '));
    const auto contains = [&needle](const QString &text) { return text.contains(needle, Qt::CaseInsensitive); };

    QList<TranscriptSummary> matches;
    for (const TranscriptSummary &row : rows) {
        bool found = contains(row.headline.isEmpty() ? untitledTranscript : row.headline) || contains(row.source);
        if (!found && !row.collections.isEmpty()) {
            if (spansNames) {
                QStringList names;
                for (const TranscriptCollection &collection : row.collections) {
                    const QString name = collection.name.trimmed();
                    names.append(name.isEmpty() ? untitledCollection : name);
                }
                found = contains(names.join(QLatin1Char(' ')));
            } else {
                // A query without blanks cannot match the blanks trimmed away: no copies per row.
                for (const TranscriptCollection &collection : row.collections) {
                    const QStringView name = QStringView(collection.name).trimmed();
                    if (name.isEmpty() ? contains(untitledCollection) : name.contains(needle, Qt::CaseInsensitive)) {
                        found = true;
                        break;
                    }
                }
            }
        }
        if (found)
            matches.append(row);
    }
    return matches;
}

} // namespace quendel
