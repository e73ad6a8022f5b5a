#pragma once

#include "api/json/jsonobject.h"
#include "api/models/workspacekind.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel {

/// A named folder of transcripts in a workspace, with its look, ownership, permissions and counters.
struct TranscriptCollection {
    QString uuid;
    std::optional<QString> workspaceUUID;
    std::optional<WorkspaceKind> workspaceType;
    std::optional<QString> workspaceName;
    std::optional<QString> ownerUserUUID;
    std::optional<QString> createdByUserUUID;
    std::optional<QString> ownerName;
    std::optional<QString> creatorName;
    std::optional<bool> belongsToSelectedWorkspace;
    bool isSharedWithWorkspace = false;
    std::optional<bool> canEdit;
    std::optional<bool> canDelete;
    std::optional<bool> canManageSharing;
    std::optional<bool> ownerIsCurrentUser;
    std::optional<bool> creatorIsCurrentUser;
    QString name;
    /// An icon-font class name; "fa-folder" when the service sends none.
    QString icon = QStringLiteral("fa-folder");
    /// A palette colour name; "slate" when the service sends none.
    QString color = QStringLiteral("slate");
    bool isDefault = false;
    std::optional<qint64> sortOrder;
    /// Seconds since 1970.
    std::optional<double> createdAt;
    std::optional<double> updatedAt;
    std::optional<qint64> transcriptsCount;

    const QString &id() const { return uuid; }
    /// The trimmed name, or the localized "Untitled collection".
    QString displayName() const;

    bool operator==(const TranscriptCollection &) const = default;

    /// Fails only when "uuid", "name", "icon" or "color" holds something other than a text or null.
    static TranscriptCollection decode(const JsonObject &object);
};

size_t qHash(const TranscriptCollection &collection, size_t seed = 0);

} // namespace quendel
