#include "markdown/markdownmetrics.h"

#include <gtest/gtest.h>

using namespace quendel;

TEST(MarkdownMetrics, HeadingScalesByLevel)
{
    EXPECT_DOUBLE_EQ(markdownmetrics::headingScale(1), 1.45);
    EXPECT_DOUBLE_EQ(markdownmetrics::headingScale(2), 1.25);
    for (int level = 3; level <= 6; ++level)
        EXPECT_DOUBLE_EQ(markdownmetrics::headingScale(level), 1.08) << level;
}

TEST(MarkdownMetrics, TableColumnWidths)
{
    // Longest cells 1, 4 and 16 characters (the header counts too): weights 1, 2 and 4.
    const TranscriptMarkdownTable table{{QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("c")},
                                        {{QStringLiteral("1"), QStringLiteral("four"), QStringLiteral("sixteen letters!")},
                                         {QStringLiteral("2")}},
                                        {}};
    struct Case {
        qreal available;
        qreal fontSize;
        QList<qreal> widths;
    };
    const QList<Case> cases = {
        {320, 17, {140, 140, 140}},             // too narrow: the least widths, the table scrolls
        {700, 17, {180, 220, 300}},             // 280 spare shared 1 : 2 : 4
        {320, 34, {280, 280, 280}},             // the least width grows with the font
        {0, 17, {140, 140, 140}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(markdownmetrics::tableColumnWidths(table, c.available, c.fontSize), c.widths) << c.available;

    // With the columns' least widths (their widest words) a table too narrow for the 140 floor still
    // fits, wrapping its cells; only one whose words do not fit scrolls.
    const QList<qreal> least{40, 60, 100};
    const QList<Case> fitting = {
        {340, 17, {60, 100, 180}},   // 140 spare shared 1 : 2 : 4
        {200, 17, {40, 60, 100}},    // just fits
        {150, 17, {40, 60, 100}},    // the words cannot fit: the table scrolls
        {700, 17, {180, 220, 300}},  // room for the floor: as without least widths
    };
    for (const Case &c : fitting)
        EXPECT_EQ(markdownmetrics::tableColumnWidths(table, c.available, c.fontSize, least), c.widths) << c.available;
    const TranscriptMarkdownTable empty{{QString(), QString()}, {}, {}};
    EXPECT_EQ(markdownmetrics::tableColumnWidths(empty, 480, 17), (QList<qreal>{240, 240}));
}

TEST(MarkdownMetrics, RowsAreCutOrPaddedToTheHeader)
{
    const TranscriptMarkdownTable table{{QStringLiteral("a"), QStringLiteral("b")}, {}, {}};
    EXPECT_EQ(markdownmetrics::normalizedRow(table, {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(markdownmetrics::normalizedRow(table, {QStringLiteral("1")}), (QStringList{QStringLiteral("1"), QString()}));
}

TEST(MarkdownMetrics, ZeroWidthIsStoredAsOne)
{
    EXPECT_EQ(markdownmetrics::availableWidthFor(0), 1);
    EXPECT_EQ(markdownmetrics::availableWidthFor(-5), 1);
    EXPECT_EQ(markdownmetrics::availableWidthFor(412.5), 412.5);
}
