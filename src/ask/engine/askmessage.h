#pragma once

#include "ask/engine/askcitation.h"

#include <QList>
#include <QString>
#include <optional>

namespace quendel::ask {

/// One question or answer of a conversation, identified by `id`.
struct AskMessage {
    QString id;
    /// "user" for a question; every other role is an answer.
    QString role;
    /// The question, or the answer in Markdown with "[n]" citation markers.
    QString text;
    /// The answer's outcome ("running", "complete", "failed", "cancelled" …).
    QString status;
    std::optional<QList<AskCitation>> citations;

    bool operator==(const AskMessage &) const = default;

    bool isAssistant() const { return role == QLatin1String("assistant"); }

    static AskMessage decode(const JsonObject &object);
};

} // namespace quendel::ask
