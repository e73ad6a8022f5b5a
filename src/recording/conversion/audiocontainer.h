#pragma once

#include <QString>
#include <optional>

namespace quendel {

/// The ffmpeg input format of an audio file, told by the file's first bytes: one of the containers
/// the application records or accepts (WAVE, CAF, AIFF, Ogg, FLAC, MP3, MPEG-4 audio, Matroska).
/// None for anything else, playlists and concat lists included, so ffmpeg is never asked to probe
/// a file that could make it open others.
std::optional<QString> audioContainerOf(const QString &path);

} // namespace quendel
