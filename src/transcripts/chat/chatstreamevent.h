#pragma once

#include <QString>

namespace quendel {

/// What one payload of the chat answer stream says: a piece of the answer, a failure the service
/// reports, or the end of the answer.
struct ChatStreamEvent {
    enum class Kind { Text, Error, Done };

    Kind kind = Kind::Done;
    /// The piece of answer (Text) or the failure's text (Error); empty for Done.
    QString text;

    static ChatStreamEvent textEvent(QString text) { return {Kind::Text, std::move(text)}; }
    static ChatStreamEvent errorEvent(QString text) { return {Kind::Error, std::move(text)}; }
    static ChatStreamEvent done() { return {Kind::Done, {}}; }

    bool operator==(const ChatStreamEvent &) const = default;
};

} // namespace quendel
