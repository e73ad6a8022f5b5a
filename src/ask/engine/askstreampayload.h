#pragma once

#include "ask/engine/askcitation.h"
#include "api/models/guardrailreply.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendel::ask {

/// The data of one event of a run's event stream; every field is optional, so {} is a payload.
struct AskStreamPayload {
    std::optional<QString> text;
    std::optional<QString> state;
    /// Read, never acted on.
    std::optional<QString> messageId;
    std::optional<QList<AskCitation>> citations;
    std::optional<qint64> examined;
    std::optional<qint64> total;
    std::optional<QString> errorCode;
    std::optional<GuardrailReply> guardrail;

    static AskStreamPayload decode(const JsonObject &object);
};

} // namespace quendel::ask
