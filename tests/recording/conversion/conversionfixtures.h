#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace quendel::test {

/// The lines of a fake ffmpeg that write a little to its last argument (the output file), as a
/// successful run does.
inline const QByteArray fakeFfmpegWritesOutput = "for a; do last=$a; done\nprintf 'OggS' > \"$last\"";

/// Writes the header of an empty WAVE file (no samples): enough to be read as audio by its first
/// bytes, for runs with a fake ffmpeg.
QString writeWaveHeader(const QString &path);

/// Writes an executable shell script "<folder>/<name>" with `body` after the "#!/bin/sh" line.
QString writeScript(const QString &folder, const QString &name, const QByteArray &body);

/// Writes a mono 48 kHz sine tone of `seconds` with ffmpeg; `codec` is e.g. "pcm_s16le" or "pcm_f32le".
void writeTone(const QString &path, double seconds, const QString &codec);

/// ffprobe's view of the file's first audio stream, plus "format_name" from its container.
QJsonObject probeAudio(const QString &path);

} // namespace quendel::test
