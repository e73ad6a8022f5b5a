#pragma once

#include "ask/engine/askbootstrap.h"

#include <QList>

namespace quendel::ask {

/// The transcripts that match a scope search.
struct AskScopeTranscripts {
    QList<AskBootstrap::Transcript> items;

    static AskScopeTranscripts decode(const JsonObject &object)
    {
        return {decodeObjectList<AskBootstrap::Transcript>(object.requiredArray("items"))};
    }
};

} // namespace quendel::ask
