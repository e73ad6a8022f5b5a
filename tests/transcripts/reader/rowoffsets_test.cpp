/*
 * Checks that the offsets stay consistent while rows go from estimated to measured heights. The
 * first test measures ranges and slices out of order, compares every lookup with a plain list of
 * sums after each step, and finally checks the total against heights computed directly. The second
 * pins which rows a slice picks.
 */
#include "readerfixtures.h"
#include "transcripts/reader/rowoffsets.h"
#include "transcripts/reader/rowtextlayout.h"
#include "ui/uitestsupport.h"

#include <algorithm>
#include <functional>

namespace quendel {
namespace {

using test::utterance;

// Used both to build the offsets and to compute the expected heights, so the exact total below
// depends on the two sharing it.
constexpr qreal width = 420;

class RowOffsetsTest : public test::ThemeTest {};

// Rows of one to thirty words, so that estimates and measured heights differ row by row.
QList<TranscriptUtterance> unevenRows(int count)
{
    QList<TranscriptUtterance> list;
    // The word count is 1 + (i * 13) % 30, so rows 0 to 3 get 1, 14, 27 and 10 words.
    for (int i = 0; i < count; ++i)
        list.append(utterance(QStringLiteral("S%1").arg(i % 3), QStringLiteral("word ").repeated(1 + (i * 13) % 30)));
    return list;
}

// The tree's lookups agree with the offsets summed row by row: at every row's start, just above and
// below it, and beyond both ends.
void expectLookupsAgreeWithSums(const RowOffsets &offsets)
{
    const QList<qreal> sums = offsets.offsets();
    ASSERT_EQ(sums.size(), offsets.rowCount() + 1);
    EXPECT_EQ(offsets.total(), sums.last());
    for (qsizetype row = 0; row <= offsets.rowCount(); ++row)
        ASSERT_EQ(offsets.offset(row), sums[row]) << row;
    const auto rowHolding = [&](qreal y) {
        // The search starts at the end of row 0 and finds the first row end above y, so a y
        // exactly on a boundary belongs to the row that starts there. The minimum clamps a y past
        // the end to the last row.
        const auto end = std::upper_bound(sums.cbegin() + 1, sums.cend(), y);
        return std::min<qsizetype>(end - sums.cbegin() - 1, offsets.rowCount() - 1);
    };
    for (const qreal start : sums) {
        for (const qreal y : {start - 0.5, start, start + 0.5})
            ASSERT_EQ(offsets.rowAt(y), rowHolding(y)) << y;
    }
    EXPECT_EQ(offsets.rowAt(-100), 0);
    EXPECT_EQ(offsets.rowAt(sums.last() + 100), offsets.rowCount() - 1);
}

TEST_F(RowOffsetsTest, FollowMeasuringInAnyOrder)
{
    const QList<TranscriptUtterance> list = unevenRows(333);
    RowOffsets offsets(list, width);
    expectLookupsAgreeWithSums(offsets);
    const std::function<void()> steps[] = {
        [&] { offsets.measure(list, 200, 230); },
        [&] { offsets.measure(list, 0, 1); },
        [&] { offsets.measure(list, 332, 400); },
        [&] { offsets.measureSlice(list, 50); },
        [&] { offsets.measureSlice(list, 50); },
        [&] { offsets.measure(list, 100, 101); },
    };
    for (const auto &step : steps) {
        step();
        expectLookupsAgreeWithSums(offsets);
    }
    offsets.measureAll(list);
    ASSERT_TRUE(offsets.isComplete());
    expectLookupsAgreeWithSums(offsets);
    // The total holds 1.0 besides the row heights, which is also all that an empty list has.
    qreal exact = 1.0;
    for (const TranscriptUtterance &u : list)
        exact += rowBandHeight(u.text.trimmed(), width);
    EXPECT_EQ(offsets.total(), exact);

    const QList<TranscriptUtterance> none;
    const RowOffsets empty(none, width);
    EXPECT_EQ(empty.offsets(), QList<qreal>{1.0});
    EXPECT_EQ(empty.rowAt(10), -1);
}

TEST_F(RowOffsetsTest, SlicesMeasureTheLastRowsFirstThenFromTheTop)
{
    const QList<TranscriptUtterance> list = unevenRows(1000);
    RowOffsets offsets(list, width);
    offsets.measure(list, 0, 10);
    offsets.measureSlice(list, 64);
    for (qsizetype row = 936; row < 1000; ++row)
        ASSERT_TRUE(offsets.isMeasured(row)) << row;
    EXPECT_FALSE(offsets.isMeasured(935));
    EXPECT_FALSE(offsets.isMeasured(10));
    // Then on from the top, past the rows already measured.
    offsets.measureSlice(list, 64);
    // Rows 0 to 9 were measured directly, so 64 more reach row 73.
    EXPECT_TRUE(offsets.isMeasured(73));
    EXPECT_FALSE(offsets.isMeasured(74));
    int slices = 0;
    // 862 rows are 13 full slices, or 832 rows, and a 14th for the last 30. The cap of 100 ends
    // the loop if completion never comes.
    while (!offsets.isComplete() && slices < 100) {
        offsets.measureSlice(list, 64);
        ++slices;
    }
    EXPECT_EQ(slices, 14) << "862 rows left, in slices of 64";
}

} // namespace
} // namespace quendel
