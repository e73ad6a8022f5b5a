#pragma once

#include <QString>
#include <sndfile.h>

namespace quendel {

/// Opens the sound file at `path` with libsndfile, as `sf_open` does, but only a regular file that
/// is no link (see `RegularFile`): the recordings folder may hold what someone else put there.
/// `SFM_WRITE` creates the file or empties it. Null when it cannot.
SNDFILE *openPlainSoundFile(const QString &path, int mode, SF_INFO *info);

} // namespace quendel
