#pragma once

#include "api/endpoints/exportrecords.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendel {

/// The export under way for one selection, kept in the settings so that it resumes after the sheet
/// closes or the application restarts: what was submitted, and the setup session and job the
/// service named for it so far.
struct PendingExport {
    ExportSubmission submission;
    std::optional<QString> setupID;
    std::optional<QString> jobID;

    bool operator==(const PendingExport &other) const;

    /// The local form: {"submission":{…},"setupID":…,"jobID":…}, keys exactly the field names, the
    /// ids left out when absent.
    QByteArray toLocalJson() const;
    /// Nothing unless the submission holds all six fields as text with a known destination, and
    /// each id is text, null or absent.
    static std::optional<PendingExport> fromLocalJson(const QByteArray &json);
};

/// A new request id: an upper-case UUID text of 36 characters.
QString newExportRequestId();

} // namespace quendel
