#pragma once

#include <QJsonObject>
#include <QString>

namespace quendel::test {

/// Writes an executable shell script "<folder>/<name>" with `body` after the "#!/bin/sh" line.
QString writeScript(const QString &folder, const QString &name, const QByteArray &body);

/// Writes a mono 48 kHz sine tone of `seconds` with ffmpeg; `codec` is e.g. "pcm_s16le" or "pcm_f32le".
void writeTone(const QString &path, double seconds, const QString &codec);

/// ffprobe's view of the file's first audio stream, plus "format_name" from its container.
QJsonObject probeAudio(const QString &path);

} // namespace quendel::test
