#include "recording/storagefullerror.h"

#include "core/localizedtext.h"

#include <QStorageInfo>

namespace quendel {

namespace {

const char *const english =
    "The disk is full, so the recording could not be finished. Its tracks are kept in %1. Free some space, then "
    "send it again.";

// Less than this is no room to mix and join a recording in.
constexpr qint64 leastRoom = 4 * 1024 * 1024;

} // namespace

QString StorageFullError::localizationKey() const
{
    return QStringLiteral("recording.error.disk_full");
}

QString StorageFullError::defaultText() const
{
    return QString::fromUtf8(english).arg(m_folder);
}

QString StorageFullError::text() const
{
    return localizedText(localizationKey(), QString::fromUtf8(english), {m_folder});
}

bool StorageFullError::isFull(const QString &folder)
{
    const QStorageInfo storage(folder);
    return storage.isValid() && storage.bytesAvailable() < leastRoom;
}

} // namespace quendel
