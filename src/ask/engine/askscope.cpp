/*
 * Converts a search scope from JSON and back under the same six keys; a key outside these is
 * dropped on reading.
 */
#include "ask/engine/askscope.h"

namespace quendel::ask {

AskScope AskScope::decode(const JsonObject &object)
{
    AskScope scope;
    scope.type = object.requiredString("type");
    scope.workspaceUuid = object.optionalString("workspaceUuid");
    scope.collectionUuid = object.optionalString("collectionUuid");
    scope.transcriptUuid = object.optionalString("transcriptUuid");
    // The two dates form a half-open range whose order is not checked: 0 and 86400 together cover
    // exactly 1 January 1970 in UTC.
    scope.dateFrom = object.optionalInt("dateFrom");
    scope.dateTo = object.optionalInt("dateTo");
    return scope;
}

JsonObjectWriter AskScope::toJson() const
{
    JsonObjectWriter writer;
    writer.set("type", type);
    writer.setIfPresent("workspaceUuid", workspaceUuid);
    writer.setIfPresent("collectionUuid", collectionUuid);
    writer.setIfPresent("transcriptUuid", transcriptUuid);
    writer.setIfPresent("dateFrom", dateFrom);
    writer.setIfPresent("dateTo", dateTo);
    return writer;
}

} // namespace quendel::ask
