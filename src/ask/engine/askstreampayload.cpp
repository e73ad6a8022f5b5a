/*
 * Reads a stream event's data into one record that serves every event name, so which fields are
 * filled depends on the event.
 */
#include "ask/engine/askstreampayload.h"

namespace quendel::ask {

AskStreamPayload AskStreamPayload::decode(const JsonObject &object)
{
    AskStreamPayload payload;
    payload.text = object.optionalString("text");
    payload.state = object.optionalString("state");
    payload.messageId = object.optionalString("messageId");
    // An absent list stays distinct from an empty one; a "snapshot" event copies either over the
    // answer's citations.
    payload.citations = decodeOptionalRecordList<AskCitation>(object, "citations");
    payload.examined = object.optionalInt("examined");
    payload.total = object.optionalInt("total");
    payload.errorCode = object.optionalString("errorCode");
    payload.guardrail = decodeOptionalRecord<GuardrailReply>(object, "guardrail");
    return payload;
}

} // namespace quendel::ask
