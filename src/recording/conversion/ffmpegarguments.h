#pragma once

#include "recording/conversion/audioconversionsettings.h"

#include <QStringList>

namespace quendel {

/// Whether ffmpeg is to write its machine-readable progress lines to standard error.
enum class FfmpegProgressLines { Off, OnStandardError };

/// The ffmpeg command line that converts `inputPath`, read as the container `inputFormat` (see
/// `audioContainerOf`) from a plain file only, to mono Ogg/Opus at `outputPath`, whatever that
/// name's extension. Each path is one argument; both must be absolute so ffmpeg never reads them
/// as options or protocols.
QStringList ffmpegArguments(const QString &inputPath, const QString &inputFormat, const QString &outputPath,
                            const AudioConversionSettings &settings, FfmpegProgressLines progress);

} // namespace quendel
