#include "recording/conversion/ffmpegprogressparser.h"

#include <gtest/gtest.h>

using quendel::FfmpegProgressParser;
using Sample = FfmpegProgressParser::Sample;

namespace {

void expectSamples(const QList<Sample> &actual, const QList<Sample> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].fraction, expected[i].fraction, 1e-9) << i;
        EXPECT_NEAR(actual[i].timeSeconds, expected[i].timeSeconds, 1e-9) << i;
    }
}

} // namespace

TEST(FfmpegProgressParser, ThrottlesByMediaTimeAndByVisibleFraction)
{
    FfmpegProgressParser parser(10.0);
    expectSamples(parser.consume("out_time_ms=2600000\n"), {{0.26, 2.6}});
    expectSamples(parser.consume("out_time_ms=2650000\n"), {});
    expectSamples(parser.consume("out_time_ms=2800000\n"), {{0.28, 2.8}});
    // Beyond the duration the fraction stops at 1.
    expectSamples(parser.consume("out_time=00:00:12.0\n"), {{1.0, 12.0}});
    EXPECT_EQ(parser.errorOutput(), QString());
}

TEST(FfmpegProgressParser, WithoutDurationOnlyAQuarterSecondCountsAndEndForcesAnUpdate)
{
    FfmpegProgressParser parser(std::nullopt);
    expectSamples(parser.consume("out_time_ms=200000\nout_time_ms=250000\nout_time_ms=400000\n"),
                  {{-1, 0.25}});
    expectSamples(parser.consume("out_time=00:01:30.5\nprogress=continue\nprogress=end\n"),
                  {{-1, 90.5}, {-1, 90.5}});
}

TEST(FfmpegProgressParser, TimesThatAreNotFiniteAreIgnoredAndKeepTheThrottle)
{
    FfmpegProgressParser parser(100.0);
    expectSamples(parser.consume("out_time_ms=1000000\n"), {{0.01, 1.0}});
    expectSamples(parser.consume("out_time_ms=nan\nout_time_ms=inf\nout_time_ms=-inf\n"), {});
    // Had a NaN become the last time, this sample would pass the throttle.
    expectSamples(parser.consume("out_time_ms=1100000\n"), {});
    EXPECT_EQ(parser.errorOutput(), QString());
}

TEST(FfmpegProgressParser, EndWithKnownDurationReportsTheWholeLength)
{
    FfmpegProgressParser parser(10.0);
    expectSamples(parser.consume("out_time_ms=9990000\nprogress=end\n"), {{0.999, 9.99}, {1.0, 10.0}});
}

TEST(FfmpegProgressParser, KeepsEveryNonProgressLineAsErrorOutput)
{
    FfmpegProgressParser parser(10.0);
    // Split mid-line on purpose: lines are cut at line feeds, not at chunk ends.
    parser.consume("frame=12\nfps=0.0\nbitrate=N/A\nout_time_ms=N/A\nout_time=90\ncolour=blue\n  \nError opening ");
    parser.consume("input\n=orphan\n\xff\xfe bad bytes\nspeed=1x\nlast line");
    EXPECT_EQ(parser.errorOutput(), QStringLiteral("colour=blue\nError opening input\n=orphan\n"));
    parser.finish();
    EXPECT_EQ(parser.errorOutput(), QStringLiteral("colour=blue\nError opening input\n=orphan\nlast line"));
}

TEST(FfmpegProgressParser, ClockTimeNeedsThreePieces)
{
    EXPECT_EQ(FfmpegProgressParser::parseClockTime(QStringLiteral("01:02:03.5")), 3723.5);
    EXPECT_EQ(FfmpegProgressParser::parseClockTime(QStringLiteral("00:xx:10")), 10.0);
    EXPECT_EQ(FfmpegProgressParser::parseClockTime(QStringLiteral("00:nan:10")), 10.0);
    EXPECT_EQ(FfmpegProgressParser::parseClockTime(QStringLiteral("02:03")), std::nullopt);
    EXPECT_EQ(FfmpegProgressParser::parseClockTime(QStringLiteral("1:2:3:4")), std::nullopt);
}
