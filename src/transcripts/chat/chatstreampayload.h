#pragma once

#include "api/json/jsonnode.h"
#include "transcripts/chat/chatstreamevent.h"

#include <QString>
#include <optional>

namespace quendel {

/// Reading the body of a chat answer: server-sent-event data lines or bare lines, holding JSON of
/// several common shapes or plain text. Nothing here fails: what cannot be used gives nothing.

/// The payload of one line (line end removed): the rest of a "data:" line (one leading space
/// dropped, not trimmed), nothing for blank lines, comments and "event:", "id:", "retry:" lines,
/// and any other line trimmed.
std::optional<QString> chatSSELinePayload(const QString &line);

/// The event a payload stands for: "[DONE]", a JSON object carrying an error, an end marker or
/// text, a JSON array carrying text, or plain text (trimmed). Broken JSON gives nothing.
std::optional<ChatStreamEvent> parseStreamPayload(const QString &payload);

/// The answer text inside a JSON value ("delta", "token", "text", "content", "message", "answer",
/// "output", "choices", "data"), or nothing.
std::optional<QString> chatPayloadText(const JsonNode &value);

/// The failure a JSON object reports ("description" notices, "error", or a "type" of "error").
std::optional<QString> chatPayloadErrorText(const JsonNode &object);

/// True when a JSON object marks the end of the answer ("done", "status", "event", "type",
/// or a "finish_reason" in "choices").
bool isChatPayloadTerminal(const JsonNode &object);

} // namespace quendel
