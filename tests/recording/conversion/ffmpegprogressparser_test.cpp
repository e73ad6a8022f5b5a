#include "recording/conversion/ffmpegprogressparser.h"

#include "conversionfixtures.h"
#include "recording/conversion/audiocontainer.h"
#include "recording/conversion/ffmpegarguments.h"

#include <QProcess>
#include <QTemporaryDir>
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

TEST(FfmpegProgressParser, ClockTimeNeedsThreePiecesAndAFiniteSum)
{
    const struct {
        const char *text;
        std::optional<double> seconds;
    } cases[] = {
        {"01:02:03.5", 3723.5},
        {"00:xx:10", 10.0},
        {"00:nan:10", 10.0},
        {"02:03", std::nullopt},
        {"1:2:3:4", std::nullopt},
        // Finite pieces whose sum overflows: infinity, or NaN when the infinities cancel.
        {"1e308:-1e308:0", std::nullopt},
        {"1e308:0:0", std::nullopt},
        {"0:-1e308:-1e308", std::nullopt},
        {"0:0:1e308", 1e308},
    };
    for (const auto &test : cases)
        EXPECT_EQ(FfmpegProgressParser::parseClockTime(QString::fromLatin1(test.text)), test.seconds) << test.text;
}

TEST(FfmpegProgressParser, OverflowingClockPartsGiveNoUpdateAndKeepTheThrottle)
{
    FfmpegProgressParser parser(100.0);
    expectSamples(parser.consume("out_time_ms=1000000\n"), {{0.01, 1.0}});
    expectSamples(parser.consume("out_time=1e308:-1e308:0\nout_time=1e308:0:0\n"), {});
    // Had a NaN or an infinity become the last time, this sample would pass the throttle.
    expectSamples(parser.consume("out_time_ms=1100000\n"), {});
    EXPECT_EQ(parser.errorOutput(), QString());
}

TEST(FfmpegProgressParser, EveryKeyOfAProgressBlockIsProgress)
{
    // Two blocks as ffmpeg 5.1 writes them for an audio conversion, and the per-stream keys of video.
    const QByteArray block = "bitrate=  64.1kbits/s\ntotal_size=268\nout_time_us=33500\nout_time_ms=33500\n"
                             "out_time=00:00:00.033500\ndup_frames=0\ndrop_frames=0\nspeed=N/A\nprogress=continue\n"
                             "frame=12\nfps=0.0\nstream_0_0_q=-0.0\nstream_0_0_psnr_y=38.20\n";
    FfmpegProgressParser parser(10.0);
    parser.consume(block + block + "[libopus @ 0x55d1] Error while encoding\nprogress=end\n");
    parser.finish();
    EXPECT_EQ(parser.errorOutput(), QStringLiteral("[libopus @ 0x55d1] Error while encoding\n"));
}

TEST(FfmpegProgressParser, ErrorOutputKeepsTheLatestWholeLinesWithinItsBound)
{
    FfmpegProgressParser parser(std::nullopt);
    // A line longer than the longest read keeps its beginning only, even when it comes in pieces.
    const QByteArray longLine(FfmpegProgressParser::maxLineBytes * 3, 'x');
    parser.consume(longLine.left(100));
    parser.consume(longLine.mid(100) + "\n");
    ASSERT_EQ(parser.errorOutput().size(), FfmpegProgressParser::maxLineBytes + 1);
    for (int i = 0; i < 5000; ++i)
        parser.consume("Warning number " + QByteArray::number(i) + "\n");
    parser.consume("Conversion failed!");
    parser.finish();
    const QString output = parser.errorOutput();
    EXPECT_LE(output.size(), FfmpegProgressParser::maxErrorOutputLength);
    EXPECT_GT(output.size(), FfmpegProgressParser::maxErrorOutputLength - 100);
    EXPECT_TRUE(output.startsWith(QStringLiteral("Warning number "))) << "whole lines only";
    EXPECT_TRUE(output.endsWith(QStringLiteral("Warning number 4999\nConversion failed!")));
}

TEST(FfmpegProgressParser, WhatTheInstalledFfmpegWritesIsAllProgress)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("tone.wav"));
    quendel::test::writeTone(source, 3, QStringLiteral("pcm_s16le"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 quendel::ffmpegArguments(source, *quendel::audioContainerOf(source), dir.filePath(QStringLiteral("out.ogg")),
                                          quendel::AudioConversionSettings::transcodeDefaults(),
                                          quendel::FfmpegProgressLines::OnStandardError));
    ASSERT_TRUE(ffmpeg.waitForFinished(60'000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    const QByteArray written = ffmpeg.readAllStandardError();
    ASSERT_TRUE(written.contains("out_time_us=")) << written.constData();

    FfmpegProgressParser parser(3.0);
    const QList<Sample> samples = parser.consume(written);
    parser.finish();
    EXPECT_EQ(parser.errorOutput(), QString());
    ASSERT_FALSE(samples.isEmpty());
    EXPECT_EQ(samples.last().fraction, 1.0);
}
