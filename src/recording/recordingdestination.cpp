#include "recording/recordingdestination.h"

#include "core/applog.h"
#include "recording/recordingerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace quendel {

namespace {

const QString category = QStringLiteral("recording");

// base + suffix + ext, then base + suffix + "_1" + ext, "_2" … until no file is there.
QString firstFreePath(const QString &folder, const QString &base, const QString &extension)
{
    QString candidate = QDir(folder).filePath(base + QLatin1Char('.') + extension);
    for (int counter = 1; QFileInfo::exists(candidate); ++counter)
        candidate = QDir(folder).filePath(base + QLatin1Char('_') + QString::number(counter) + QLatin1Char('.')
                                          + extension);
    return candidate;
}

} // namespace

QString recordingStorageRoot()
{
    const QStringList dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    if (!dataFolders.isEmpty())
        return QDir(dataFolders.first()).filePath(QStringLiteral("Quendel"));
    const QString root = QDir(QDir::tempPath()).filePath(QStringLiteral("Quendel"));
    log(QStringLiteral("Application data folder unavailable; using temporary storage root at ") + root
            + QLatin1Char('.'),
        AppLogLevel::Error, category);
    return root;
}

QString recordingsFolderPath()
{
    return QDir(recordingStorageRoot()).filePath(QStringLiteral("Quendel Recordings"));
}

RecordingDestination RecordingDestination::make(const Clock &clock)
{
    const QString folder = recordingsFolderPath();
    if (!QDir().mkpath(folder)) {
        const QFileInfo blocker = [&] {
            QFileInfo info(folder);
            while (!info.exists() && info.dir().path() != info.filePath())
                info = QFileInfo(info.dir().path());
            return info;
        }();
        const QString reason = blocker.isFile()
            ? QStringLiteral("%1 is not a folder").arg(blocker.filePath())
            : QStringLiteral("the folder could not be created");
        log(QStringLiteral("Failed to create recordings folder at ") + folder + QStringLiteral(": ") + reason
                + QLatin1Char('.'),
            AppLogLevel::Error, category);
        throw RecordingError(RecordingError::storageUnavailable);
    }
    const QString stamp = clock.now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString path = firstFreePath(folder, QStringLiteral("Quendel_") + stamp, QStringLiteral("wav"));
    return RecordingDestination{folder, path, path};
}

RecordingSession RecordingSession::make(const Clock &clock)
{
    RecordingSession session;
    session.destination = RecordingDestination::make(clock);
    const QFileInfo temp(session.destination.tempPath);
    const QString folder = temp.path();
    const QString base = temp.completeBaseName();
    session.systemTrackPath = firstFreePath(folder, base + QStringLiteral("_system"), QStringLiteral("caf"));
    session.micTrackPath = firstFreePath(folder, base + QStringLiteral("_mic"), QStringLiteral("caf"));
    return session;
}

QString moveRecordingToFinalURL(const RecordingDestination &destination)
{
    if (destination.tempPath == destination.finalPath)
        return destination.tempPath;
    const QFileInfo final(destination.finalPath);
    const QString candidate = firstFreePath(destination.folderPath, final.completeBaseName(), final.suffix());
    if (!QFile::rename(destination.tempPath, candidate))
        throw std::runtime_error("Unable to move the recording to its final name.");
    return candidate;
}

void removeItemIfExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

} // namespace quendel
