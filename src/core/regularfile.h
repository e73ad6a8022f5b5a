#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace quendel {

/// An open file of a folder that someone else may have written to (the recordings folder): only a
/// regular file that is no link, symbolic or hard, is opened. A link is never followed and a FIFO
/// or device never waited on. The check is made on the opened file, and the name must still lead
/// to that file after it was opened (a rename over the name in between can make a link count
/// stale), so nothing can be swapped in. Closed with the object.
class RegularFile {
public:
    enum class Access {
        Read,
        ReadWrite,
        /// Read and write, a new empty file (owner-only) put at the name in one step, in place of a
        /// plain file there; never opened when a link or anything but a plain file is there.
        Replace,
        /// Read and write, created (owner-only); not open when anything, a link included, is at the name.
        CreateNew,
    };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile &&other) noexcept;
    RegularFile &operator=(RegularFile &&other) noexcept;
    RegularFile(const RegularFile &) = delete;
    RegularFile &operator=(const RegularFile &) = delete;

    /// Not open when `path` is missing, is no regular file, is a link, or cannot be opened.
    static RegularFile open(const QString &path, Access access);
    /// Whether `path` itself (not what a link points at) is a regular file that is no link.
    static bool isPlain(const QString &path);

    bool isOpen() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    /// Dates the file's last change at `time`; false when it could not.
    bool setModificationTime(const QDateTime &time);
    /// Hands the descriptor over; the object no longer closes it.
    int release();

private:
    static RegularFile replace(const QByteArray &name);
    explicit RegularFile(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor = -1;
};

} // namespace quendel
