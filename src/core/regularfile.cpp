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

RegularFile RegularFile::open(const QString &path, Access access)
{
    int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    switch (access) {
    case Access::Read:
        flags |= O_RDONLY;
        break;
    case Access::ReadWrite:
        flags |= O_RDWR;
        break;
    case Access::Replace:
        // Emptied only once it is known to be a plain file of its own.
        flags |= O_RDWR | O_CREAT;
        break;
    }
    RegularFile file(::open(QFile::encodeName(path).constData(), flags, 0600));
    if (!file.isOpen())
        return file;
    struct stat status {};
    if (::fstat(file.m_descriptor, &status) != 0 || !isPlainStatus(status)
        || (access == Access::Replace && ::ftruncate(file.m_descriptor, 0) != 0))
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
