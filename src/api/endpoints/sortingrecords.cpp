/*
 * Translates the automatic-sorting records to and from JSON. The decoders nest: a pending answer
 * decodes its proposals, each proposal its two collection lists, and a settings answer its values,
 * defaults and inheritance flags, so one bad field deep inside fails the outermost decode. The two
 * outgoing records write fixed sets of keys.
 */
#include "api/endpoints/sortingrecords.h"

#include "api/json/jsonarray.h"

namespace quendel {

namespace {

// Serves both lists of a proposal; an empty array gives an empty list.
QList<SortingCollection> collectionList(const JsonArray &array)
{
    return array.map([](const JsonValue &element) { return SortingCollection::decode(element.requiredObject()); });
}

} // namespace

SortingCollection SortingCollection::decode(const JsonObject &object)
{
    return {object.requiredString("uuid"), object.requiredString("name")};
}

SortingProposal SortingProposal::decode(const JsonObject &object)
{
    // Values reach the members by position, so this order has to follow the struct. The four
    // leading strings could be swapped without a compiler error.
    return {object.requiredString("id"),
            object.requiredString("transcriptUuid"),
            object.requiredString("transcriptTitle"),
            object.requiredString("workspaceUuid"),
            object.requiredInt("baseCollectionsRevision"),
            collectionList(object.requiredArray("existingCollections")),
            collectionList(object.requiredArray("proposedCollections"))};
}

SortingPendingResponse SortingPendingResponse::decode(const JsonObject &object)
{
    // This revision is read as text, whereas a proposal's baseCollectionsRevision is an integer,
    // so the two cannot be compared directly.
    return {object.requiredArray("proposals").map(
                [](const JsonValue &element) { return SortingProposal::decode(element.requiredObject()); }),
            object.requiredString("collectionRevision")};
}

JsonObjectWriter SortingResolution::toJson() const
{
    JsonObjectWriter writer;
    writer.set("action", action).set("collectionUuids", collectionUuids).set("baseCollectionsRevision",
                                                                              baseCollectionsRevision);
    return writer;
}

SortingResolutionResponse SortingResolutionResponse::decode(const JsonObject &object)
{
    return {object.requiredString("status")};
}

SortingValues SortingValues::decode(const JsonObject &object)
{
    return {object.requiredBool("autoSortCollections"), object.requiredBool("autoSortAllowSharing"),
            object.requiredString("autoSortReviewMode")};
}

SortingInheritance SortingInheritance::decode(const JsonObject &object)
{
    // Under the same key as in SortingValues, autoSortReviewMode is a flag here and not the mode's
    // text.
    return {object.requiredBool("autoSortCollections"), object.requiredBool("autoSortAllowSharing"),
            object.requiredBool("autoSortReviewMode")};
}

SortingSettingsResponse SortingSettingsResponse::decode(const JsonObject &object)
{
    return {object.requiredBool("isOrganization"), SortingValues::decode(object.requiredObject("settings")),
            SortingValues::decode(object.requiredObject("defaults")),
            SortingInheritance::decode(object.requiredObject("inherited"))};
}

JsonObjectWriter SortingSettingsUpdate::toJson() const
{
    JsonObjectWriter writer;
    // With only autoSortCollections set to true, the other two keys are still written, as null.
    writer.setOrNull("autoSortCollections", autoSortCollections)
        .setOrNull("autoSortAllowSharing", autoSortAllowSharing)
        .setOrNull("autoSortReviewMode", autoSortReviewMode);
    return writer;
}

} // namespace quendel
