/*
 * Turns the reply that opens Ask into plain records, with a decode function per nested type that
 * the list helper is given as its element.
 */
#include "ask/engine/askbootstrap.h"

namespace quendel::ask {

AskBootstrap::Workspace AskBootstrap::Workspace::decode(const JsonObject &object)
{
    return {object.requiredString("uuid"), object.requiredString("name")};
}

AskBootstrap::Collection AskBootstrap::Collection::decode(const JsonObject &object)
{
    // The values fill the members in declaration order. All three are strings, so a swapped pair
    // would still compile.
    return {object.requiredString("uuid"), object.requiredString("name"), object.requiredString("workspaceUuid")};
}

AskBootstrap::Transcript AskBootstrap::Transcript::decode(const JsonObject &object)
{
    return {object.requiredString("uuid"), object.requiredString("title"), object.optionalString("workspaceUuid")};
}

AskBootstrap AskBootstrap::decode(const JsonObject &object)
{
    AskBootstrap bootstrap;
    // The only required field: a reply holding just "available" still decodes, with the rest left
    // unset.
    bootstrap.available = object.requiredBool("available");
    bootstrap.workspaces = decodeOptionalRecordList<Workspace>(object, "workspaces");
    bootstrap.collections = decodeOptionalRecordList<Collection>(object, "collections");
    bootstrap.transcripts = decodeOptionalRecordList<Transcript>(object, "transcripts");
    bootstrap.transcriptCount = object.optionalInt("transcriptCount");
    return bootstrap;
}

} // namespace quendel::ask
