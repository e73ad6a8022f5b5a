#include "api/models/transcriptchatentry.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

TranscriptChatEntry TranscriptChatEntry::decode(const JsonObject &object)
{
    TranscriptChatEntry entry;
    entry.role = decodeStringOrIntegerText(object, "role").value_or(QString());
    // Unlike role and time, a fractional number keeps its fraction here.
    entry.text = decodeLenientString(object, "text").value_or(QString());
    entry.time = decodeStringOrIntegerText(object, "time");
    return entry;
}

} // namespace quendel
