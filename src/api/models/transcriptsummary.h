#pragma once

#include "api/models/transcriptaccessmetadata.h"
#include "api/models/transcriptcollection.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// One row of the transcript list and of search results.
struct TranscriptSummary {
    /// The service's "id", a string or a number, as text; page cursors use it.
    QString recordId;
    QString uuid;
    std::optional<QString> fileId;
    QString source;
    QString headline;
    /// Seconds since 1970.
    std::optional<double> createdAt;
    bool isStarred = false;
    std::optional<TranscriptCollection> collection;
    QList<TranscriptCollection> collections;
    std::optional<TranscriptAccessMetadata> access;

    /// `headline` when it is not empty (blanks included), else the localized "Untitled transcript".
    QString displayTitle() const;
    /// A copy whose `collection` is the first of `list` (none for an empty list) and whose
    /// `collections` is `list`; every other field unchanged.
    TranscriptSummary replacingCollections(const QList<TranscriptCollection> &list) const;

    bool operator==(const TranscriptSummary &) const = default;

    /// Fails on a missing or unusable "id", a missing or non-text "uuid", a non-text "source" or
    /// "headline", unreadable collections, and "effectivePermissions" that is not an object.
    static TranscriptSummary decode(const JsonObject &object);
};

/// The localized "Untitled transcript" unless `headline` has a character.
QString transcriptDisplayTitle(const QString &headline);

} // namespace quendel
