// The library's work per keystroke and per filter change over 10,000 loaded transcripts, against a
// plain case-insensitive QString::contains loop over the same titles. The pairs run in turns; the
// medians and their ratios are printed, and one keystroke must stay within 3 times the plain loop.

#include "transcripts/library/transcriptrowfilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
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

const QStringList &titles()
{
    static const QStringList list = [] {
        QStringList made;
        for (const TranscriptSummary &row : library())
            made.append(row.headline);
        return made;
    }();
    return list;
}

qsizetype plainLoop(const QString &query)
{
    qsizetype found = 0;
    for (const QString &title : titles())
        found += title.contains(query, Qt::CaseInsensitive) ? 1 : 0;
    return found;
}

qsizetype keystrokeSearch() { return matchTranscriptRows(library(), keystroke).size(); }
qsizetype collectionFilter() { return filterTranscriptRows(library(), collectionNamed(2), true).size(); }

void BM_PlainContainsLoop(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(plainLoop(keystroke));
}
BENCHMARK(BM_PlainContainsLoop)->Unit(benchmark::kMicrosecond);

void BM_LocalSearchKeystroke(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(keystrokeSearch());
}
BENCHMARK(BM_LocalSearchKeystroke)->Unit(benchmark::kMicrosecond);

void BM_LibraryFilter(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(collectionFilter());
}
BENCHMARK(BM_LibraryFilter)->Unit(benchmark::kMicrosecond);

/// Median microseconds of `work` and of the plain loop, measured in alternating turns.
std::pair<double, double> inTurns(const std::function<qsizetype()> &work)
{
    constexpr int turns = 41;
    std::vector<double> ours;
    std::vector<double> plain;
    for (int turn = 0; turn < turns; ++turn) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(work());
        ours.push_back(double(timer.nsecsElapsed()) / 1000.0);
        timer.restart();
        benchmark::DoNotOptimize(plainLoop(keystroke));
        plain.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(ours.begin(), ours.end());
    std::sort(plain.begin(), plain.end());
    return {ours[turns / 2], plain[turns / 2]};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto [filter, filterPlain] = inTurns(collectionFilter);
    const auto [search, searchPlain] = inTurns(keystrokeSearch);
    std::printf("filterRowsForLibraryFilter: %.1f us, plain contains loop: %.1f us, ratio %.2f\n", filter, filterPlain,
                filter / filterPlain);
    std::printf("localSearchMatches, one keystroke: %.1f us, plain contains loop: %.1f us, ratio %.2f (limit 3)\n",
                search, searchPlain, search / searchPlain);
    return search <= 3.0 * searchPlain ? 0 : 1;
}
