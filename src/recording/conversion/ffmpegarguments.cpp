#include "recording/conversion/ffmpegarguments.h"

namespace quendel {

QStringList ffmpegArguments(const QString &inputPath, const QString &inputFormat, const QString &outputPath,
                            const AudioConversionSettings &settings, FfmpegProgressLines progress)
{
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
                          QStringLiteral("-loglevel"), QStringLiteral("error")};
    if (progress == FfmpegProgressLines::OnStandardError)
        arguments << QStringLiteral("-progress") << QStringLiteral("pipe:2");
    // The input is read as the one container it was recognised as, and only ever from a file.
    arguments << QStringLiteral("-protocol_whitelist") << QStringLiteral("file") << QStringLiteral("-f") << inputFormat
              << QStringLiteral("-i") << inputPath << QStringLiteral("-vn") << QStringLiteral("-c:a")
              << QStringLiteral("libopus") << QStringLiteral("-ac") << QStringLiteral("1") << QStringLiteral("-b:a")
              << QString::number(settings.bitrateKbps) + QLatin1Char('k') << QStringLiteral("-vbr")
              << (settings.useVBR ? QStringLiteral("on") : QStringLiteral("off"))
              << QStringLiteral("-compression_level") << QString::number(settings.compressionLevel)
              << QStringLiteral("-application") << settings.application;
    if (settings.sampleRate >= 1)
        arguments << QStringLiteral("-ar") << QString::number(settings.sampleRate);
    arguments << QStringLiteral("-f") << QStringLiteral("ogg") << outputPath;
    return arguments;
}

} // namespace quendel
