#pragma once

#include "api/models/transcriptexportdestination.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QSettings;

namespace quendel {

/// What the user asked to export: one content of one transcript, in a language, to a destination.
/// Kept locally so an export that was under way can be offered again after a restart.
struct ExportSelection {
    QString transcriptUUID;
    /// The transcript's display title.
    QString title;
    /// "notes", "follow_up", "outline", "action_items", "summary", "utterances" or "formatted_text".
    QString contentType;
    /// "default", or the code of a translation.
    QString language;
    TranscriptExportDestination destination = TranscriptExportDestination::Pdf;

    /// Transcript, content type, language and destination run together, with no separator.
    QString id() const;
    bool operator==(const ExportSelection &) const = default;

    /// The local form: an object whose keys are the field names.
    QByteArray toLocalJson() const;
    /// Nothing unless every field is present with a value of its type.
    static std::optional<ExportSelection> fromLocalJson(const QByteArray &json);
};

/// The selection the export flow kept to resume for `accountKey` in `workspaceKey`; nothing when
/// there is none or it cannot be read. The entry is left in place.
std::optional<ExportSelection> loadResumableExportSelection(const QString &accountKey, const QString &workspaceKey,
                                                            QSettings &settings);

} // namespace quendel
