#pragma once

#include "ask/engine/askconversation.h"

#include <QList>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// One page of the conversation history; `nextOffset` is absent on the last page.
struct AskHistory {
    QList<AskConversation> items;
    std::optional<qint64> nextOffset;

    static AskHistory decode(const JsonObject &object)
    {
        return {decodeObjectList<AskConversation>(object.requiredArray("items")), object.optionalInt("nextOffset")};
    }
};

} // namespace quendel::ask
