/*
 * Runs text search through tables of cases, first inside single strings and then over lists of
 * utterances. A passage pairs an utterance index with an optional range, and no range stands for
 * the whole utterance. The string matcher sets the offset rules that the passage tests build on.
 * The last test looks up a passage by time first and turns to an excerpt search when the time
 * gives no hit.
 */
#include "readerfixtures.h"
#include "transcripts/reader/foldedtext.h"
#include "transcripts/reader/transcriptpassagesearch.h"

#include <gtest/gtest.h>
#include <limits>

namespace quendel {
namespace {

using test::utterance;

struct MatchCase {
    const char *name;
    QString text;
    QString query;
    // Ranges are start and length in UTF-16 units of the original text, not of its folded form.
    QList<TextRange> expected;
};

TEST(FoldedMatches, IgnoreCaseAndAccentsAtOriginalOffsets)
{
    const QList<MatchCase> cases{
        {"accented target", QStringLiteral("Un Café noir"), QStringLiteral("cafe"), {{3, 4}}},
        {"upper case target", QStringLiteral("CAFE au lait"), QStringLiteral("cafe"), {{0, 4}}},
        {"decomposed e with acute covers both units", QStringLiteral("cafe\u0301!"), QStringLiteral("cafe"), {{0, 5}}},
        {"decomposed mark alone as query finds nothing", QStringLiteral("cafe\u0301"), QStringLiteral("\u0301"), {}},
        {"matches never overlap", QStringLiteral("aaaa"), QStringLiteral("aa"), {{0, 2}, {2, 2}}},
        {"accented query finds plain text", QStringLiteral("uber UBER Über"), QStringLiteral("über"), {{0, 4}, {5, 4}, {10, 4}}},
        {"offsets after a surrogate pair", QStringLiteral("\U0001F600 Noël"), QStringLiteral("noel"), {{3, 4}}},
        {"no match", QStringLiteral("hello"), QStringLiteral("bye"), {}},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(findFoldedMatches(c.text, c.query), c.expected) << c.name;
}

TEST(PassageSearch, FindsRangesInTrimmedTextsInUtteranceOrder)
{
    // Offsets count from the trimmed text: "Café" sits at 2 in the raw string but is expected at
    // 0. The blank utterance yields no passage yet keeps its index, so the last one is still 3.
    const QList<TranscriptUtterance> utterances{
        utterance(QStringLiteral("Ana"), QStringLiteral("  Café first\n")),
        utterance(QStringLiteral("Ben"), QStringLiteral("   ")),
        utterance(QStringLiteral("Ana"), QStringLiteral("no match")),
        utterance(QStringLiteral(" Ben "), QStringLiteral("CAFE and cafe")),
    };
    struct Case {
        const char *name;
        QString query;
        std::optional<QString> speaker;
        QList<TranscriptPassage> expected;
    };
    // An empty query lists whole utterances only when a speaker is given; without one it finds
    // nothing. The stored " Ben " matches the filter "Ben", so outer spaces are ignored there
    // while case is not.
    const QList<Case> cases{
        {"query across utterances", QStringLiteral(" cafe "), std::nullopt,
         {{0, TextRange{0, 4}}, {3, TextRange{0, 4}}, {3, TextRange{9, 4}}}},
        {"speaker filter, empty query: every non-blank utterance whole", QString(), QStringLiteral("Ben"),
         {{3, std::nullopt}}},
        {"speaker filter with query", QStringLiteral("cafe"), QStringLiteral("Ana"), {{0, TextRange{0, 4}}}},
        {"filter is compared exactly", QString(), QStringLiteral("ana"), {}},
        {"spaces alone without a filter", QStringLiteral("   "), std::nullopt, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findTranscriptPassages(utterances, c.query, c.speaker), c.expected) << c.name;
}

TEST(PassageSearch, CitationTimesPickTheUtteranceOrFallBackToTheExcerpt)
{
    // The first two spans overlap on purpose: 3000 lies inside 0 to 5000 and is also the exact
    // start of the second utterance, which wins.
    const QList<TranscriptUtterance> utterances{
        utterance(QStringLiteral("Ana"), QStringLiteral("Opening words"), 0, 5000),
        utterance(QStringLiteral("Ben"), QStringLiteral("Budget talk"), 3000),
        utterance(QStringLiteral("Cy"), QStringLiteral("Closing words on budget"), 9000),
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::optional<double> startMs;
        QString excerpt;
        std::optional<TranscriptPassage> expected;
    };
    // The excerpt is trimmed and folded like a query, and the first utterance holding it wins:
    // "budget" occurs in 1 and 2, and 1 is expected.
    const QList<Case> cases{
        {"exact start beats a covering span", 3000, QString(), TranscriptPassage{1, std::nullopt}},
        {"inside the first span", 1000, QString(), TranscriptPassage{0, std::nullopt}},
        {"an end-less utterance ends at the next start", 7000, QString(), TranscriptPassage{1, std::nullopt}},
        {"the last end-less utterance holds only its start", 9500, QString(), std::nullopt},
        {"the last end-less utterance at its exact start", 9000, QString(), TranscriptPassage{2, std::nullopt}},
        {"NaN falls back to the excerpt", nan, QStringLiteral(" closing WORDS "), TranscriptPassage{2, TextRange{0, 13}}},
        {"infinity falls back", infinity, QStringLiteral("budget"), TranscriptPassage{1, TextRange{0, 6}}},
        {"negative falls back", -1, QStringLiteral("budget"), TranscriptPassage{1, TextRange{0, 6}}},
        {"absent falls back", std::nullopt, QStringLiteral("opening"), TranscriptPassage{0, TextRange{0, 7}}},
        {"a time that hits nothing falls back too", 9500, QStringLiteral("talk"), TranscriptPassage{1, TextRange{7, 4}}},
        {"blank excerpt without time", std::nullopt, QStringLiteral("  "), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(passageForCitationTime(utterances, c.startMs, c.excerpt), c.expected) << c.name;
    // With no utterances even time 0 has nothing to hit, and the empty excerpt adds nothing.
    EXPECT_EQ(passageForCitationTime({}, 0, QString()), std::nullopt);
}

} // namespace
} // namespace quendel
