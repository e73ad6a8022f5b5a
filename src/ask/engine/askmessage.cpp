/*
 * Builds a message from its JSON object: the four strings are required, for questions as well as
 * answers, while citations may be missing.
 */
#include "ask/engine/askmessage.h"

namespace quendel::ask {

AskMessage AskMessage::decode(const JsonObject &object)
{
    AskMessage message;
    message.id = object.requiredString("id");
    message.role = object.requiredString("role");
    message.text = object.requiredString("text");
    message.status = object.requiredString("status");
    message.citations = decodeOptionalRecordList<AskCitation>(object, "citations");
    return message;
}

} // namespace quendel::ask
