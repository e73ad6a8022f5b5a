#pragma once

#include <QDateTime>
#include <QString>

namespace quendel {

/// An open file of a folder that someone else may have written to (the recordings folder): only a
/// regular file that is no link, symbolic or hard, is opened. A link is never followed and a FIFO
/// or device never waited on, and the check is made on the opened file, so nothing can be swapped
/// in between. Closed with the object.
class RegularFile {
public:
    enum class Access {
        Read,
        ReadWrite,
        /// Read and write, created (owner-only) when missing and emptied when present.
        Replace,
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
    explicit RegularFile(int descriptor)
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor = -1;
};

} // namespace quendel
