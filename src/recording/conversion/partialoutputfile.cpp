#include "recording/conversion/partialoutputfile.h"

#include "core/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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
    // Only names a conversion makes: "." + the source's name + "_opus_" + an upper-case UUID +
    // ".ogg.partial". Anything else in the folder is someone else's.
    static const QRegularExpression ownName(QStringLiteral(
        "^\\..*_opus_[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.ogg\\.partial$"));
    const QStringList names =
        dir.entryList({QLatin1String(".*_opus_*.ogg") + partialSuffix}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        if (!ownName.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        // Never a link's target, and never a wait on a FIFO planted under such a name.
        const RegularFile file = RegularFile::open(path, RegularFile::Access::Read);
        // A running conversion holds its lock; the file of one that was killed is free.
        if (file.isOpen() && ::flock(file.descriptor(), LOCK_EX | LOCK_NB) == 0)
            QFile::remove(path);
    }
}

} // namespace quendel
