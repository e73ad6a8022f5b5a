#include "recording/recordingdestination.h"

#include "core/applog.h"
#include "recording/recordingerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>
#include <sys/stat.h>

namespace quendel {

namespace {

const QString category = QStringLiteral("recording");

// Whether anything is at `path`, a link that leads nowhere included.
bool isTaken(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    if (S_ISLNK(status.st_mode))
        log(QStringLiteral("Left alone in the recordings folder: ") + QFileInfo(path).fileName()
                + QStringLiteral(", as it is a link; the recording takes another name."),
            AppLogLevel::Warning, category);
    return true;
}

// Whether every file a recording named `base` may have is free: its mix, its two tracks, its
// record. A segment whose mix failed keeps its tracks under the name, and its mix comes later.
bool isFreeRecordingName(const QString &folder, const QString &base)
{
    const QDir dir(folder);
    for (const char *suffix : {".wav", "_system.caf", "_mic.caf", ".take", ".joining"})
        if (isTaken(dir.filePath(base + QLatin1String(suffix))))
            return false;
    return true;
}

// base + suffix + ext, then base + suffix + "_1" + ext, "_2" … until nothing is there.
QString firstFreePath(const QString &folder, const QString &base, const QString &extension)
{
    QString candidate = QDir(folder).filePath(base + QLatin1Char('.') + extension);
    for (int counter = 1; isTaken(candidate); ++counter)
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
    const QString base = QStringLiteral("Quendel_") + stamp;
    QString name = base;
    for (int counter = 1; !isFreeRecordingName(folder, name); ++counter)
        name = base + QLatin1Char('_') + QString::number(counter);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".wav"));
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
