#pragma once

#include "ask/engine/askmessage.h"

#include <QList>

namespace quendel::ask {

/// One page of older messages, oldest first.
struct AskMessagePage {
    QList<AskMessage> messages;
    bool hasMore = false;

    static AskMessagePage decode(const JsonObject &object)
    {
        return {decodeObjectList<AskMessage>(object.requiredArray("messages")), object.requiredBool("hasMore")};
    }
};

} // namespace quendel::ask
