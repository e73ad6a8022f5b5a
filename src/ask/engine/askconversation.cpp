/*
 * Builds a conversation from its JSON object: id, title and scope are required for decoding to
 * succeed, while messages and run may be missing and then stay absent.
 */
#include "ask/engine/askconversation.h"

namespace quendel::ask {

AskConversation AskConversation::decode(const JsonObject &object)
{
    AskConversation conversation;
    conversation.id = object.requiredString("id");
    conversation.title = object.requiredString("title");
    conversation.scope = AskScope::decode(object.requiredObject("scope"));
    conversation.messages = decodeOptionalRecordList<AskMessage>(object, "messages");
    conversation.run = decodeOptionalRecord<AskRun>(object, "run");
    return conversation;
}

} // namespace quendel::ask
