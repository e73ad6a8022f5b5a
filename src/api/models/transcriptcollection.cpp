/*
 * Decodes one collection of transcripts and gives it a title to show and a hash. Most fields are
 * read leniently, whereas the identifier, name, icon and colour are strict about their type and
 * fall back to a default when absent.
 */
#include "api/models/transcriptcollection.h"

#include "api/json/lenientdecoding.h"
#include "core/localizedtext.h"

#include <QHashFunctions>

namespace quendel {

namespace {

// A JSON true or false as it is; otherwise true only for the lenient text "1" or "true" in any case.
bool decodeDefaultFlag(const JsonObject &object, std::string_view key)
{
    // Comes first so that a JSON boolean is answered directly and does not go through the text
    // comparison.
    if (const auto value = object.value(key); value && value->isBool())
        return value->requiredBool();
    // No text means false. "TRUE" gives true, while "yes" gives false.
    const auto text = decodeLenientString(object, key);
    return text && (*text == u'1' || text->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0);
}

} // namespace

QString TranscriptCollection::displayName() const
{
    // A name of spaces alone counts as missing, and "  Notes " shows as "Notes"; `name` itself
    // keeps its spaces.
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        return trimmed;
    return localizedText(QStringLiteral("collection.untitled"), QStringLiteral("Untitled collection"));
}

TranscriptCollection TranscriptCollection::decode(const JsonObject &object)
{
    TranscriptCollection collection;
    // A missing identifier becomes an empty text, so collections without one share the same
    // `id()`.
    collection.uuid = object.optionalString("uuid").value_or(QString());
    collection.workspaceUUID = decodeLenientString(object, "workspaceUUID");
    collection.workspaceType = decodeWorkspaceKind(object, "workspaceType");
    collection.workspaceName = decodeLenientString(object, "workspaceName");
    collection.ownerUserUUID = decodeLenientString(object, "ownerUserUUID");
    collection.createdByUserUUID = decodeLenientString(object, "createdByUserUUID");
    collection.ownerName = decodeLenientString(object, "ownerName");
    collection.creatorName = decodeLenientString(object, "creatorName");
    collection.belongsToSelectedWorkspace = decodeLenientBool(object, "belongsToSelectedWorkspace");
    // Unlike the flags around it, this one has no unset state: absent and false look the same
    // afterwards.
    collection.isSharedWithWorkspace = decodeLenientBool(object, "isSharedWithWorkspace").value_or(false);
    collection.canEdit = decodeLenientBool(object, "canEdit");
    collection.canDelete = decodeLenientBool(object, "canDelete");
    collection.canManageSharing = decodeLenientBool(object, "canManageSharing");
    collection.ownerIsCurrentUser = decodeLenientBool(object, "ownerIsCurrentUser");
    collection.creatorIsCurrentUser = decodeLenientBool(object, "creatorIsCurrentUser");
    collection.name = object.optionalString("name").value_or(QString());
    // The fallbacks for icon and colour repeat the member initializers in the header, so change
    // both places together.
    collection.icon = object.optionalString("icon").value_or(QStringLiteral("fa-folder"));
    collection.color = object.optionalString("color").value_or(QStringLiteral("slate"));
    collection.sortOrder = decodeLenientInt(object, "sortOrder");
    collection.createdAt = decodeLenientDate(object, "createdAt");
    collection.updatedAt = decodeLenientDate(object, "updatedAt");
    collection.transcriptsCount = decodeLenientInt(object, "transcriptsCount");
    collection.isDefault = decodeDefaultFlag(object, "isDefault");
    return collection;
}

// Collections that differ only in another field, such as `color`, get the same hash and are told
// apart by `operator==`. A missing update time hashes as 0.
size_t qHash(const TranscriptCollection &collection, size_t seed)
{
    // Equal collections have equal identifiers and names; that is enough to spread them.
    return qHashMulti(seed, collection.uuid, collection.name, collection.updatedAt.value_or(0));
}

} // namespace quendel
