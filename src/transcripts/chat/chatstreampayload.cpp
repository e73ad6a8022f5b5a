/*
 * Turns the lines of a streamed chat answer into events. `chatSSELinePayload` reduces a line to
 * its payload, and `parseStreamPayload` reads that payload as the end marker, as JSON or as plain
 * text. JSON objects go through the error, end and text readers in that order, and the first that
 * applies decides the event. A payload that says nothing gives no event, so the caller can skip it
 * and go on with the stream.
 */
#include "transcripts/chat/chatstreampayload.h"

#include "api/json/jsondecodingerror.h"
#include "api/json/jsondocument.h"
#include "api/json/jsonobject.h"
#include "api/models/guardrailreply.h"

#include <QStringList>
#include <string_view>
#include <vector>

namespace quendel {

namespace {

/// The member `key` (exact, case-sensitive) of an object; of a key sent twice, the last.
std::optional<JsonNode> member(const JsonNode &object, std::string_view key)
{
    std::optional<JsonNode> found;
    for (const JsonMember &candidate : object.members())
        if (candidate.key == key)
            found = candidate.value;
    return found;
}

// A member of another type counts as missing: a number is not converted to text.
std::optional<QString> stringMember(const JsonNode &object, std::string_view key)
{
    const auto value = member(object, key);
    if (!value || value->kind() != JsonNode::Kind::String)
        return std::nullopt;
    return QString::fromUtf8(value->string());
}

/// A string member compared case-insensitively with `expected` (lower case).
bool stringMemberIs(const JsonNode &object, std::string_view key, const QStringList &expected)
{
    const auto value = stringMember(object, key);
    return value && expected.contains(value->toLower());
}

/// The elements of a "choices" member when it is an array of objects only.
std::optional<std::vector<JsonNode>> objectChoices(const JsonNode &object)
{
    const auto choices = member(object, "choices");
    if (!choices || choices->kind() != JsonNode::Kind::Array)
        return std::nullopt;
    std::vector<JsonNode> elements = choices->elements();
    for (const JsonNode &element : elements)
        if (element.kind() != JsonNode::Kind::Object)
            return std::nullopt;
    return elements;
}

// Reads the whole object as a guardrail reply, with snake_case keys. A failed decoding gives no
// value, so `chatPayloadErrorText` falls back to the raw description.
std::optional<QString> noticeMessage(const JsonNode &object)
{
    try {
        const JsonValue value(object, nullptr, nullptr, {}, -1, 0, KeyDecoding::FromSnakeCase);
        return GuardrailReply::decode(JsonObject(value)).userMessage();
    } catch (const JsonDecodingError &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QString> chatSSELinePayload(const QString &line)
{
    if (line.isEmpty())
        return std::nullopt;
    // A leading colon marks a comment in server-sent events, often sent to keep the connection
    // alive; the other fields carry no answer text.
    for (const char *field : {":", "event:", "id:", "retry:"})
        if (line.startsWith(QLatin1String(field)))
            return std::nullopt;
    if (line.startsWith(QLatin1String("data:"))) {
        // One space after the colon belongs to the format and is removed; further ones are kept,
        // so "data:  x" gives " x".
        QString rest = line.mid(5);
        if (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
        if (rest.isEmpty())
            return std::nullopt;
        return rest;
    }
    // A line without a known field is taken whole, so bare JSON or text sent without "data:" is
    // still read.
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<ChatStreamEvent> parseStreamPayload(const QString &payload)
{
    const QString trimmed = payload.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Has to come before the JSON parsing: the marker is not valid JSON and, because of its '[',
    // would be dropped below as a broken container.
    if (trimmed == QLatin1String("[DONE]"))
        return ChatStreamEvent::done();

    std::optional<JsonDocument> document;
    // A parse failure is no error of the stream; `document` stays empty and the payload may still
    // count as plain text.
    try {
        document.emplace(JsonDocument::parse(trimmed.toUtf8()));
    } catch (const JsonDecodingError &) {
    }
    const std::optional<JsonNode> root = document ? std::optional(document->root()) : std::nullopt;
    if (root && root->kind() == JsonNode::Kind::Object) {
        if (root->members().empty())
            return std::nullopt;
        // The order settles mixed payloads: an error outranks an end mark, and an end mark
        // outranks text.
        if (auto error = chatPayloadErrorText(*root))
            return ChatStreamEvent::errorEvent(*error);
        if (isChatPayloadTerminal(*root))
            return ChatStreamEvent::done();
        if (auto text = chatPayloadText(*root))
            return ChatStreamEvent::textEvent(*text);
        return std::nullopt;
    }
    // An array is searched for text only; error and end marks are read from a top-level object.
    if (root && root->kind() == JsonNode::Kind::Array) {
        if (auto text = chatPayloadText(*root))
            return ChatStreamEvent::textEvent(*text);
        return std::nullopt;
    }
    // Scalars count as plain text, quotes included; what looks like a container is broken JSON.
    if (trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    // Text that is no JSON, such as `Hello there`, ends here along with scalars such as 42.
    return ChatStreamEvent::textEvent(trimmed);
}

// For {"choices":[{"delta":{"content":"Hi"}}]} the outer object puts its choice on the stack, the
// choice its "delta", and the delta its "content" string, which is popped next and returned as
// "Hi".
std::optional<QString> chatPayloadText(const JsonNode &value)
{
    // Depth first with a stack of its own, so a line nested a million levels deep costs memory, not
    // the call stack. The places are looked at in order of preference: for an object its "delta",
    // then its first text key, its "choices" and its "data"; for an array its elements. The first
    // string reached is the text.
    std::vector<JsonNode> pending{value};
    while (!pending.empty()) {
        const JsonNode node = pending.back();
        pending.pop_back();
        switch (node.kind()) {
        case JsonNode::Kind::String:
            // An empty string ends the search too and is returned as an empty text, not as no
            // value.
            return QString::fromUtf8(node.string());
        case JsonNode::Kind::Array: {
            const std::vector<JsonNode> elements = node.elements();
            // Added in reverse, so the first element lies on top and is searched, with everything
            // inside it, before the second.
            pending.insert(pending.end(), elements.rbegin(), elements.rend());
            break;
        }
        case JsonNode::Kind::Object: {
            std::vector<JsonNode> places;
            if (auto delta = member(node, "delta"))
                places.push_back(*delta);
            // The first key holding a string wins. A key with any other value is passed over and
            // not searched, so an object under "message" adds no place.
            for (const char *key : {"token", "text", "content", "message", "answer", "output"}) {
                const auto text = member(node, key);
                if (text && text->kind() == JsonNode::Kind::String) {
                    places.push_back(*text);
                    break;
                }
            }
            if (auto choices = objectChoices(node))
                places.insert(places.end(), choices->begin(), choices->end());
            if (auto data = member(node, "data"))
                places.push_back(*data);
            pending.insert(pending.end(), places.rbegin(), places.rend());
            break;
        }
        // Numbers, booleans and null hold no text, and the search goes on with the next place.
        default:
            break;
        }
    }
    return std::nullopt;
}

// Looks at "description", then "error", then a "type" of "error" with a "message". A string
// "description" alone is enough to make the payload a failure.
std::optional<QString> chatPayloadErrorText(const JsonNode &object)
{
    if (auto description = stringMember(object, "description")) {
        if (auto message = noticeMessage(object))
            return message;
        return description;
    }
    if (const auto error = member(object, "error")) {
        if (error->kind() == JsonNode::Kind::String)
            return QString::fromUtf8(error->string());
        // An error object without a string "message" does not end the search; the "type" check
        // below still runs.
        if (error->kind() == JsonNode::Kind::Object) {
            if (auto message = stringMember(*error, "message"))
                return message;
        }
    }
    if (stringMemberIs(object, "type", {QStringLiteral("error")})) {
        if (auto message = stringMember(object, "message"))
            return message;
    }
    return std::nullopt;
}

bool isChatPayloadTerminal(const JsonNode &object)
{
    // Only the boolean true counts; "done": 1 or "done": "true" does not.
    if (const auto done = member(object, "done"); done && done->kind() == JsonNode::Kind::Bool && done->boolean())
        return true;
    static const QStringList finishedStatuses = {QStringLiteral("done"),     QStringLiteral("complete"),
                                                 QStringLiteral("completed"), QStringLiteral("finished"),
                                                 QStringLiteral("stop"),     QStringLiteral("stopped")};
    if (stringMemberIs(object, "status", finishedStatuses))
        return true;
    if (stringMemberIs(object, "event", {QStringLiteral("done")}) || stringMemberIs(object, "type", {QStringLiteral("done")}))
        return true;
    // One finished choice is enough to end the answer, even when others carry no reason.
    if (const auto choices = objectChoices(object)) {
        for (const JsonNode &choice : *choices) {
            const auto reason = stringMember(choice, "finish_reason");
            // A JSON null is already no string for `stringMember`; this also treats an empty
            // reason and the word "null" as unfinished. Other strings, such as "stop" or "length",
            // end the answer.
            if (reason && !reason->isEmpty() && reason->toLower() != QLatin1String("null"))
                return true;
        }
    }
    return false;
}

} // namespace quendel
