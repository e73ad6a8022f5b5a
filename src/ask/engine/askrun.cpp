/*
 * Reads a run from JSON without checking its state text, so a word unknown here passes and counts
 * as final.
 */
#include "ask/engine/askrun.h"

namespace quendel::ask {

AskRun AskRun::decode(const JsonObject &object)
{
    AskRun run;
    run.id = object.requiredString("id");
    run.state = object.requiredString("state");
    run.errorCode = object.optionalString("errorCode");
    run.guardrail = decodeOptionalRecord<GuardrailReply>(object, "guardrail");
    return run;
}

} // namespace quendel::ask
