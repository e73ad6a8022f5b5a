#pragma once

#include "ask/engine/askmessage.h"
#include "ask/engine/askrun.h"
#include "ask/engine/askscope.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel::ask {

/// One conversation, identified by `id`: its scope, its messages (oldest first) and latest run.
struct AskConversation {
    QString id;
    QString title;
    AskScope scope;
    std::optional<QList<AskMessage>> messages;
    std::optional<AskRun> run;

    static AskConversation decode(const JsonObject &object);
};

} // namespace quendel::ask
