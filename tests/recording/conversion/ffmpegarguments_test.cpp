#include "recording/conversion/ffmpegarguments.h"

#include <gtest/gtest.h>

using namespace quendel;

namespace {

QStringList split(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '));
}

} // namespace

TEST(FfmpegArguments, HelperListWithProgressLinesAndNoRate)
{
    const AudioConversionSettings settings(96, true, 4, QStringLiteral("audio"), 0);
    EXPECT_EQ(ffmpegArguments(QStringLiteral("/in/a b.wav"), QStringLiteral("/out/a.ogg"), settings,
                              FfmpegProgressLines::OnStandardError),
              split("-y -hide_banner -nostats -loglevel error -progress pipe:2 -i /in/a@b.wav -vn -c:a libopus "
                    "-ac 1 -b:a 96k -vbr on -compression_level 4 -application audio /out/a.ogg")
                  .replaceInStrings(QStringLiteral("@"), QStringLiteral(" ")));
}

TEST(FfmpegArguments, RateOfOneOrMoreGoesJustBeforeTheOutput)
{
    struct Case {
        qint64 rate;
        QStringList tail;
    };
    const QList<Case> cases{{48000, {QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("/o.ogg")}},
                            {1, {QStringLiteral("-ar"), QStringLiteral("1"), QStringLiteral("/o.ogg")}},
                            {0, {QStringLiteral("-application"), QStringLiteral("voip"), QStringLiteral("/o.ogg")}},
                            {-8000, {QStringLiteral("-application"), QStringLiteral("voip"), QStringLiteral("/o.ogg")}}};
    for (const Case &c : cases) {
        const QStringList arguments = ffmpegArguments(QStringLiteral("/i.wav"), QStringLiteral("/o.ogg"),
                                                      {64, false, 10, QStringLiteral("voip"), c.rate},
                                                      FfmpegProgressLines::OnStandardError);
        EXPECT_EQ(arguments.mid(arguments.size() - 3), c.tail) << c.rate;
        EXPECT_EQ(arguments.size(), c.rate >= 1 ? 25 : 23) << c.rate;
    }
}

TEST(FfmpegArguments, ApplicationListHasNoProgressOption)
{
    const QStringList arguments = ffmpegArguments(QStringLiteral("/i.wav"), QStringLiteral("/o.ogg"),
                                                  AudioConversionSettings::transcodeDefaults(), FfmpegProgressLines::Off);
    EXPECT_EQ(arguments, split("-y -hide_banner -nostats -loglevel error -i /i.wav -vn -c:a libopus -ac 1 -b:a 96k "
                               "-vbr on -compression_level 4 -application audio /o.ogg"));
}
