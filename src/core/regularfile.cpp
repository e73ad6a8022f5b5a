#include "core/regularfile.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quendel {

namespace {

bool isPlainStatus(const struct stat &status)
{
    return S_ISREG(status.st_mode) && status.st_nlink == 1;
}

} // namespace

RegularFile::~RegularFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

RegularFile::RegularFile(RegularFile &&other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

RegularFile &RegularFile::operator=(RegularFile &&other) noexcept
{
    if (this != &other) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

RegularFile RegularFile::replace(const QByteArray &name)
{
    struct stat present {};
    if (::lstat(name.constData(), &present) == 0 && !isPlainStatus(present))
        return RegularFile();
    // Never emptied in place: a link count can be stale when it is read (a hard link to someone
    // else's file renamed away and back), so a new file of its own is put at the name instead.
    const qsizetype slash = name.lastIndexOf('/');
    QByteArray temporary = name.left(slash + 1) + '.' + name.mid(slash + 1) + ".XXXXXX";
    RegularFile file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen())
        return file;
    if (::rename(temporary.constData(), name.constData()) != 0) {
        ::unlink(temporary.constData());
        return RegularFile();
    }
    return file;
}

RegularFile RegularFile::open(const QString &path, Access access)
{
    if (access == Access::Replace)
        return replace(QFile::encodeName(path));
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    switch (access) {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    case Access::Replace:
    case Access::CreateNew:
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    const QByteArray name = QFile::encodeName(path);
    RegularFile file(::open(name.constData(), flags, 0600));
    if (!file.isOpen())
        return file;
    // The link count of what was opened can be stale: a hard link to someone else's file, opened
    // here, and another file renamed over the name before `fstat` leave that file with one link.
    // The name then leads elsewhere, so it is looked at after the descriptor.
    struct stat status {};
    struct stat named {};
    if (::fstat(file.m_descriptor, &status) != 0 || !isPlainStatus(status)
        || ::fstatat(AT_FDCWD, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !isPlainStatus(named)
        || named.st_dev != status.st_dev || named.st_ino != status.st_ino)
        return RegularFile();
    // A regular file never blocks; the flag only kept the open from waiting on a FIFO.
    ::fcntl(file.m_descriptor, F_SETFL, ::fcntl(file.m_descriptor, F_GETFL) & ~O_NONBLOCK);
    return file;
}

bool RegularFile::isPlain(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && isPlainStatus(status);
}

bool RegularFile::setModificationTime(const QDateTime &time)
{
    if (!isOpen() || !time.isValid())
        return false;
    const qint64 milliseconds = time.toMSecsSinceEpoch();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000}};
    return ::futimens(m_descriptor, times) == 0;
}

int RegularFile::release()
{
    return std::exchange(m_descriptor, -1);
}

} // namespace quendel
