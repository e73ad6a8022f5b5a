#pragma once

#include <QString>

namespace quendel {

/// The file a conversion writes until it is complete: a hidden name beside the final one, held
/// locked for as long as this object lives. Only `commit` gives it the final name, so a conversion
/// killed half-way never leaves a cut file that looks complete; the lock tells the leftovers of a
/// killed run from the file of one still running, and `removeLeftovers` deletes the former.
class PartialOutputFile {
public:
    explicit PartialOutputFile(QString finalPath);
    /// Removes the file unless it was committed.
    ~PartialOutputFile();
    PartialOutputFile(const PartialOutputFile &) = delete;
    PartialOutputFile &operator=(const PartialOutputFile &) = delete;

    /// Where the conversion writes: "." + the final name + ".partial", in the same folder.
    QString path() const { return m_path; }
    QString finalPath() const { return m_finalPath; }
    /// False when the file could not be created and locked.
    bool isLocked() const { return m_descriptor >= 0; }

    /// Renames a non-empty file to the final name; false (and the file removed) otherwise.
    bool commit();

    /// Deletes the partial files in `folder` that a conversion made (names of the exact form, with
    /// the job's UUID) and that no living conversion holds.
    static void removeLeftovers(const QString &folder);

private:
    QString m_finalPath;
    QString m_path;
    int m_descriptor = -1;
    bool m_committed = false;
};

} // namespace quendel
