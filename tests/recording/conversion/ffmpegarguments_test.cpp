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
    EXPECT_EQ(ffmpegArguments(QStringLiteral("/in/a b.wav"), QStringLiteral("wav"), QStringLiteral("/out/.a.ogg.partial"),
                              settings, FfmpegProgressLines::OnStandardError),
              split("-y -hide_banner -nostats -loglevel error -progress pipe:2 -protocol_whitelist file -f wav "
                    "-i /in/a@b.wav -vn -c:a libopus -ac 1 -b:a 96k -vbr on -compression_level 4 -application audio "
                    "-f ogg /out/.a.ogg.partial")
                  .replaceInStrings(QStringLiteral("@"), QStringLiteral(" ")));
}

TEST(FfmpegArguments, RateOfOneOrMoreGoesJustBeforeTheOutput)
{
    struct Case {
        qint64 rate;
        QStringList tail;
    };
    const QList<Case> cases{{48000, split("-ar 48000 -f ogg /o.ogg")},
                            {1, split("-ar 1 -f ogg /o.ogg")},
                            {0, split("-application voip -f ogg /o.ogg")},
                            {-8000, split("-application voip -f ogg /o.ogg")}};
    for (const Case &c : cases) {
        const QStringList arguments = ffmpegArguments(QStringLiteral("/i.wav"), QStringLiteral("wav"), QStringLiteral("/o.ogg"),
                                                      {64, false, 10, QStringLiteral("voip"), c.rate},
                                                      FfmpegProgressLines::OnStandardError);
        EXPECT_EQ(arguments.mid(arguments.size() - 5), c.tail) << c.rate;
        EXPECT_EQ(arguments.size(), c.rate >= 1 ? 31 : 29) << c.rate;
    }
}

TEST(FfmpegArguments, ApplicationListHasNoProgressOption)
{
    const QStringList arguments = ffmpegArguments(QStringLiteral("/i.caf"), QStringLiteral("caf"), QStringLiteral("/o.ogg"),
                                                  AudioConversionSettings::transcodeDefaults(), FfmpegProgressLines::Off);
    EXPECT_EQ(arguments, split("-y -hide_banner -nostats -loglevel error -protocol_whitelist file -f caf -i /i.caf -vn "
                               "-c:a libopus -ac 1 -b:a 96k -vbr on -compression_level 4 -application audio -f ogg /o.ogg"));
}
