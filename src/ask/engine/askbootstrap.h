#pragma once

#include "api/json/jsonobject.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// The reply that opens Ask: whether it can be used, and what can be searched. Absent lists stay
/// absent here; the model reads them as empty.
struct AskBootstrap {
    struct Workspace {
        QString uuid;
        QString name;
        static Workspace decode(const JsonObject &object);
    };
    struct Collection {
        QString uuid;
        QString name;
        QString workspaceUuid;
        static Collection decode(const JsonObject &object);
    };
    /// Also the element of a scope search's reply. Offered as a scope only with a workspace.
    struct Transcript {
        QString uuid;
        QString title;
        std::optional<QString> workspaceUuid;
        static Transcript decode(const JsonObject &object);
    };

    bool available = false;
    std::optional<QList<Workspace>> workspaces;
    std::optional<QList<Collection>> collections;
    std::optional<QList<Transcript>> transcripts;
    std::optional<qint64> transcriptCount;

    static AskBootstrap decode(const JsonObject &object);
};

} // namespace quendel::ask
