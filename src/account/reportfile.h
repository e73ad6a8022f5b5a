#pragma once

#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace quendel {

/// One bug report on disk while it is uploaded: a file only this user can read (0600) in a fresh
/// folder only this user can enter (0700), so nothing in the shared temporary folder can read,
/// swap or pre-create it. Folder and file go when the object goes.
class ReportFile {
public:
    ReportFile();

    /// Writes `text` as UTF-8 to a new file named `fileName`. On failure returns the reason.
    std::optional<QString> write(const QString &fileName, const QString &text);

    /// The file's path once written.
    QString path() const { return m_path; }
    /// The folder holding it.
    QString folder() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

/// "Quendel_BugReport_<local yyyy-MM-dd_HH-mm-ss>_<8 hex digits of a fresh UUID>.txt".
QString reportFileName();

} // namespace quendel
