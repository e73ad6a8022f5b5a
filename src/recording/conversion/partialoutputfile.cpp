#include "recording/conversion/partialoutputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quendel {

namespace {

const QLatin1String partialSuffix(".partial");

} // namespace

PartialOutputFile::PartialOutputFile(QString finalPath)
    : m_finalPath(std::move(finalPath))
{
    const QFileInfo info(m_finalPath);
    m_path = info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + partialSuffix);
    m_descriptor = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

PartialOutputFile::~PartialOutputFile()
{
    if (!m_committed)
        QFile::remove(m_path);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool PartialOutputFile::commit()
{
    if (QFileInfo(m_path).size() <= 0 || ::rename(QFile::encodeName(m_path).constData(),
                                                  QFile::encodeName(m_finalPath).constData()) != 0) {
        QFile::remove(m_path);
        return false;
    }
    m_committed = true;
    return true;
}

void PartialOutputFile::removeLeftovers(const QString &folder)
{
    const QDir dir(folder);
    // Only names this class makes: ".<name>_opus_<UUID>.ogg.partial".
    const QStringList names =
        dir.entryList({QLatin1String(".*_opus_*.ogg") + partialSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        // A running conversion holds its lock; the file of one that was killed is free.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
        ::close(descriptor);
    }
}

} // namespace quendel
