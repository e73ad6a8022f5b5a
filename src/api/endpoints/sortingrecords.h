#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

// The records of automatic sorting. Every field of a decoded record is required: a missing key,
// null or a value of the wrong type fails the whole answer.

namespace quendel {

/// A collection named in a sorting proposal.
struct SortingCollection {
    QString uuid;
    QString name;

    bool operator==(const SortingCollection &) const = default;
    static SortingCollection decode(const JsonObject &object);
};

/// One pending proposal: where a transcript is, and where the service would put it.
struct SortingProposal {
    QString id;
    QString transcriptUuid;
    QString transcriptTitle;
    QString workspaceUuid;
    qint64 baseCollectionsRevision = 0;
    QList<SortingCollection> existingCollections;
    QList<SortingCollection> proposedCollections;

    bool operator==(const SortingProposal &) const = default;
    static SortingProposal decode(const JsonObject &object);
};

/// The pending proposals and the current revision of the workspace's collections (a text,
/// compared only for equality).
struct SortingPendingResponse {
    QList<SortingProposal> proposals;
    QString collectionRevision;

    static SortingPendingResponse decode(const JsonObject &object);
};

/// The body of a resolution; all three keys are always written.
struct SortingResolution {
    /// "apply" or "dismiss".
    QString action;
    QStringList collectionUuids;
    qint64 baseCollectionsRevision = 0;

    JsonObjectWriter toJson() const;
};

/// The answer of a resolution; it must decode, its value is not used.
struct SortingResolutionResponse {
    QString status;

    static SortingResolutionResponse decode(const JsonObject &object);
};

/// One set of the three sorting values.
struct SortingValues {
    bool autoSortCollections = false;
    bool autoSortAllowSharing = false;
    QString autoSortReviewMode;

    bool operator==(const SortingValues &) const = default;
    static SortingValues decode(const JsonObject &object);
};

/// Which of the three values follow the organization's default.
struct SortingInheritance {
    bool autoSortCollections = false;
    bool autoSortAllowSharing = false;
    bool autoSortReviewMode = false;

    bool operator==(const SortingInheritance &) const = default;
    static SortingInheritance decode(const JsonObject &object);
};

/// The sorting settings in force, the organization's defaults, and which values follow them.
struct SortingSettingsResponse {
    bool isOrganization = false;
    SortingValues settings;
    SortingValues defaults;
    SortingInheritance inherited;

    static SortingSettingsResponse decode(const JsonObject &object);
};

/// The settings update; all three keys are always written, an absent value as null (follow the
/// organization's default).
struct SortingSettingsUpdate {
    std::optional<bool> autoSortCollections;
    std::optional<bool> autoSortAllowSharing;
    std::optional<QString> autoSortReviewMode;

    JsonObjectWriter toJson() const;
};

} // namespace quendel
