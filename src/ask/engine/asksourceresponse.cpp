/*
 * Reads one page of source text from JSON; the title and the items are required, the next offset
 * and the audio address optional.
 */
#include "ask/engine/asksourceresponse.h"

#include "api/endpoints/addressreading.h"

namespace quendel::ask {

AskSourceResponse AskSourceResponse::decode(const JsonObject &object)
{
    AskSourceResponse page;
    page.title = object.requiredString("title");
    page.items = decodeObjectList<Item>(object.requiredArray("items"));
    page.nextOffset = object.optionalInt("nextOffset");
    page.audioUrl = optionalAddress(object, "audioUrl");
    return page;
}

} // namespace quendel::ask
