#pragma once

#include "api/json/jsonobject.h"
#include "api/json/jsonobjectwriter.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// What a question searches: everything, a workspace, a collection or one transcript, optionally
/// within a date range. Sent when a conversation is created and held by every conversation.
struct AskScope {
    /// "all", "workspace", "collection" or "transcript"; a scope read from the service keeps any text.
    QString type = QStringLiteral("all");
    std::optional<QString> workspaceUuid;
    std::optional<QString> collectionUuid;
    std::optional<QString> transcriptUuid;
    /// Whole seconds since 1970 (UTC): the first instant included.
    std::optional<qint64> dateFrom;
    /// Whole seconds since 1970 (UTC): the first instant no longer included.
    std::optional<qint64> dateTo;

    /// Absent differs from every present value, "" and 0 included.
    bool operator==(const AskScope &) const = default;

    static AskScope decode(const JsonObject &object);
    /// The snake_case object the service expects; absent fields write no key (never null).
    JsonObjectWriter toJson() const;
};

} // namespace quendel::ask
