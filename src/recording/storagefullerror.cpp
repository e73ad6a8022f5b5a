/*
 * Turns a full-disk situation into a localization key and matching English text, and tests whether
 * a folder's disk is that full. Key and fallback come from one table, `wording`, so the two stay
 * paired.
 */
#include "recording/storagefullerror.h"

#include "core/localizedtext.h"

#include <QStorageInfo>

namespace quendel {

namespace {

struct Wording {
    const char *key;
    const char *english;
};

Wording wording(StorageFullError::Situation situation)
{
    switch (situation) {
    case StorageFullError::stoppedRecording:
        return {"recording.error.disk_full_stopped",
                "The disk is full: recording stopped, and what was recorded is kept. Free some space, then resume "
                "or send."};
    case StorageFullError::refusedStart:
        return {"recording.error.disk_full_refused",
                "The disk is full, so recording cannot start. Free some space, then try again."};
    // Leaves the switch for the general wording below, which also serves a value outside the
    // enumerators.
    case StorageFullError::finishing:
        break;
    }
    return {"recording.error.disk_full",
            "The disk is full, so the recording could not be finished. Its files are kept. Free some space, then "
            "send it again."};
}

} // namespace

QString StorageFullError::localizationKey() const
{
    return QString::fromLatin1(wording(m_situation).key);
}

QString StorageFullError::defaultText() const
{
    return QString::fromUtf8(wording(m_situation).english);
}

QString StorageFullError::text() const
{
    return localizedText(localizationKey(), QString::fromUtf8(wording(m_situation).english));
}

bool StorageFullError::isFull(const QString &folder)
{
    const QStorageInfo storage(folder);
    // A folder whose storage cannot be determined counts as not full. Exactly 4 MiB available is
    // still enough, since only less than `leastRoom` is full.
    return storage.isValid() && storage.bytesAvailable() < leastRoom;
}

} // namespace quendel
