#pragma once

#include "ask/engine/askscope.h"

#include <QString>

namespace quendel::ask {

/// One entry of the scope picker, identified by `id`: "all", "w:" + workspace, "c:" + workspace +
/// ":" + collection, or "t:" + transcript. Built by the model, never sent or read.
struct AskScopeOption {
    QString id;
    QString title;
    AskScope scope;

    bool operator==(const AskScopeOption &) const = default;
};

} // namespace quendel::ask
