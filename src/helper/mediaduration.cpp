/*
 * Reads a recording's length from its header through libsndfile, without decoding the audio.
 */
#include "helper/mediaduration.h"

#include <QFile>
#include <cmath>
#include <sndfile.h>

namespace quendel {

std::optional<double> mediaDuration(const QString &path)
{
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    sf_close(file);
    if (info.samplerate <= 0)
        return std::nullopt;
    // Frames count once per channel group: 480000 frames at 48000 Hz are 10 seconds, mono or
    // stereo.
    const double seconds = double(info.frames) / double(info.samplerate);
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

} // namespace quendel
