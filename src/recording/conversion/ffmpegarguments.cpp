#include "recording/conversion/ffmpegarguments.h"

namespace quendel {

QStringList ffmpegArguments(const QString &inputPath, const QString &outputPath,
                            const AudioConversionSettings &settings, FfmpegProgressLines progress)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                          QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (progress == FfmpegProgressLines::OnStandardError)
        arguments << QStringLiteral("-progress") << QStringLiteral("pipe:2");
    arguments << QStringLiteral("-i") << inputPath << QStringLiteral("-vn") << QStringLiteral("-c:a")
              << QStringLiteral("libopus") << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-b:a")
              << QString::number(settings.bitrateKbps) + QLatin1Char('k') << QStringLiteral("-vbr")
              << (settings.useVBR ? QStringLiteral("on") : QStringLiteral("off"))
              << QStringLiteral("-compression_level") << QString::number(settings.compressionLevel)
              << QStringLiteral("-application") << settings.application;
    if (settings.sampleRate >= 1)
        arguments << QStringLiteral("-ar") << QString::number(settings.sampleRate);
    arguments << outputPath;
    return arguments;
}

} // namespace quendel
