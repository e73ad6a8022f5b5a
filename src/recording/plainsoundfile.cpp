#include "recording/plainsoundfile.h"

#include "core/regularfile.h"

namespace quendel {

SNDFILE *openPlainSoundFile(const QString &path, int mode, SF_INFO *info)
{
    RegularFile file =
        RegularFile::open(path, mode == SFM_READ ? RegularFile::Access::Read : RegularFile::Access::Replace);
    if (!file.isOpen())
        return nullptr;
    // libsndfile closes the descriptor with the file, or at once when it cannot open it.
    return sf_open_fd(file.release(), mode, info, SF_TRUE);
}

} // namespace quendel
