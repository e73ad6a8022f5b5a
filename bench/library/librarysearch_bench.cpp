// The library's work per keystroke and per filter change over 10,000 loaded transcripts, against
// plain loops finding the same rows: case-insensitive QString::contains over each row's title, source
// and collection names, and a loop keeping the starred rows of one collection. The pairs run in
// turns and must find the same rows; min, median and max of each and their ratios are printed. One
// keystroke aims to stay within 3 times the plain loop, a filter change within 2 times.

#include "../inturns.h"
#include "transcripts/library/transcriptrowfilter.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace quendel;

namespace {

constexpr int transcriptCount = 10'000;
const QString keystroke = QStringLiteral("budget r"); // the eighth letter of "budget review"

TranscriptCollection collectionNamed(int index)
{
    static const char *names[] = {"Customers", " Team ", "Research", "Hiring", ""};
    TranscriptCollection collection;
    collection.uuid = QStringLiteral("collection-") + QString::number(index);
    collection.name = QString::fromLatin1(names[index % 5]);
    collection.isDefault = index == 4;
    return collection;
}

const QList<TranscriptSummary> &library()
{
    static const QList<TranscriptSummary> rows = [] {
        static const char *topics[] = {"Weekly product sync", "Customer call: onboarding feedback", "Design review",
                                       "Budget review",        "Roadmap planning",                    "Sprint retro",
                                       "Research interview",   "Support escalation",                  "Sales demo"};
        QList<TranscriptSummary> made;
        for (int id = transcriptCount; id >= 1; --id) {
            TranscriptSummary row;
            row.recordId = QString::number(id);
            row.uuid = QStringLiteral("transcript-") + row.recordId;
            row.headline = id % 97 == 0 ? QString() : QString::fromLatin1(topics[id % 9]) + QLatin1Char(' ') + row.recordId;
            row.source = id % 6 == 0 ? QStringLiteral("upload") : QStringLiteral("desktop");
            row.isStarred = id % 3 == 0;
            if (id % 7 != 0)
                row.collections = {collectionNamed(id % 5)};
            made.append(row);
        }
        return made;
    }();
    return rows;
}

// The rows found, as one number.
qint64 checksumOf(const QList<TranscriptSummary> &rows)
{
    qint64 sum = 0;
    for (const TranscriptSummary &row : rows)
        sum += row.recordId.toLongLong();
    return sum;
}

// The peers hand back the rows they found, as the library does.
qint64 plainSearch(const QString &query)
{
    QList<TranscriptSummary> found;
    for (const TranscriptSummary &row : library()) {
        QStringList names;
        for (const TranscriptCollection &collection : row.collections)
            names.append(collection.name.trimmed().isEmpty() ? QStringLiteral("Untitled collection")
                                                             : collection.name.trimmed());
        const QString title = row.headline.isEmpty() ? QStringLiteral("Untitled transcript") : row.headline;
        if (title.contains(query, Qt::CaseInsensitive) || row.source.contains(query, Qt::CaseInsensitive)
            || names.join(QLatin1Char(' ')).contains(query, Qt::CaseInsensitive))
            found.append(row);
    }
    return checksumOf(found);
}

qint64 plainFilter(const TranscriptCollection &collection)
{
    QList<TranscriptSummary> kept;
    for (const TranscriptSummary &row : library()) {
        if (!row.isStarred)
            continue;
        for (const TranscriptCollection &own : row.collections) {
            if (own.uuid == collection.uuid) {
                kept.append(row);
                break;
            }
        }
    }
    return checksumOf(kept);
}

qint64 keystrokeSearch() { return checksumOf(matchTranscriptRows(library(), keystroke)); }
qint64 collectionFilter() { return checksumOf(filterTranscriptRows(library(), collectionNamed(2), true)); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int result = bench::compareInTurns("One keystroke over 10,000 transcripts, the rows found compared",
                                       {{"library search", keystrokeSearch},
                                        {"plain QString::contains loop", [] { return plainSearch(keystroke); }, 3.0}},
                                       41);
    result |= bench::compareInTurns("A collection and favourites filter over 10,000 transcripts, the rows kept compared",
                                    {{"library filter", collectionFilter},
                                     {"plain loop", [] { return plainFilter(collectionNamed(2)); }, 2.0}},
                                    41);
    return result;
}
