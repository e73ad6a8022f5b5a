#pragma once

#include "api/json/jsonobject.h"
#include "api/models/guardrailreply.h"

#include <QString>
#include <optional>

namespace quendel::ask {

/// One answering job of the service. "queued" and "running" are active; every other state is
/// final ("complete" and "completed" both name the finished run).
struct AskRun {
    QString id;
    QString state;
    std::optional<QString> errorCode;
    std::optional<GuardrailReply> guardrail;

    bool isActive() const { return isActiveState(state); }
    static bool isActiveState(const QString &state)
    {
        return state == QLatin1String("queued") || state == QLatin1String("running");
    }

    static AskRun decode(const JsonObject &object);
};

} // namespace quendel::ask
