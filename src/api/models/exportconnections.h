#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel {

/// The user's connection to one browser export destination.
struct ExportConnection {
    /// The destination's raw value ("google_docs", "notion").
    QString provider;
    bool connected = false;
    std::optional<QString> account;
    std::optional<QString> targetName;

    bool operator==(const ExportConnection &) const = default;

    static ExportConnection decode(const JsonObject &object);
};

/// The user's export connections; one malformed entry fails the whole answer.
struct ExportConnections {
    QList<ExportConnection> connections;

    static ExportConnections decode(const JsonObject &object)
    {
        return {decodeObjectList<ExportConnection>(object.requiredArray("connections"))};
    }
};

} // namespace quendel
