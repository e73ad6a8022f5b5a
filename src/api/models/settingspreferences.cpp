/*
 * Decodes the account's preferences and, nested in them, the report of a data region move. Scalars
 * are read leniently; those with a fixed default keep it when no usable value arrives, and the
 * optional ones stay unset. Only the nested report is held to being an object, and its own fields
 * are lenient again.
 */
#include "api/models/settingspreferences.h"

#include "api/json/lenientdecoding.h"

namespace quendel {

SettingsDataRegionMigration SettingsDataRegionMigration::decode(const JsonObject &object)
{
    SettingsDataRegionMigration migration;
    migration.migrationId = decodeLenientString(object, "migrationId");
    migration.fromRegion = decodeLenientString(object, "fromRegion");
    // The fallback reads the member's initializer, so changing the default in the header is
    // enough.
    migration.toRegion = decodeLenientString(object, "toRegion").value_or(migration.toRegion);
    migration.targetBucket = decodeLenientString(object, "targetBucket");
    migration.source = decodeLenientString(object, "source");
    migration.requestedBy = decodeLenientString(object, "requestedBy");
    migration.status = decodeLenientString(object, "status").value_or(migration.status);
    migration.errorMessage = decodeLenientString(object, "errorMessage");
    // The four times are read independently and their order is not checked; one that has no usable
    // value stays unset.
    migration.createdAt = decodeLenientDate(object, "createdAt");
    migration.startedAt = decodeLenientDate(object, "startedAt");
    migration.finishedAt = decodeLenientDate(object, "finishedAt");
    migration.updatedAt = decodeLenientDate(object, "updatedAt");
    return migration;
}

SettingsPreferences SettingsPreferences::decode(const JsonObject &object)
{
    SettingsPreferences preferences;
    // An unusable language becomes "en", while a missing translation language below stays unset
    // and so remains distinguishable from a chosen one.
    preferences.language = decodeLenientString(object, "language").value_or(preferences.language);
    preferences.translationLanguage = decodeLenientString(object, "translationLanguage");
    preferences.autoTranslate = decodeLenientBool(object, "autoTranslate").value_or(false);
    preferences.autoSummary = decodeLenientBool(object, "autoSummary").value_or(false);
    preferences.subscribe = decodeLenientBool(object, "subscribe").value_or(false);
    preferences.countryCode = decodeLenientString(object, "countryCode");
    preferences.dataRegion = decodeLenientString(object, "dataRegion").value_or(preferences.dataRegion);
    preferences.dataRegionSource = decodeLenientString(object, "dataRegionSource");
    preferences.dataRegionUpdatedAt = decodeLenientDate(object, "dataRegionUpdatedAt");
    // Absent and empty differ: without the key there is no migration, but an empty object gives
    // one with region "eu" and status "queued".
    if (const auto migration = object.optionalObject("dataRegionMigration"))
        preferences.dataRegionMigration = SettingsDataRegionMigration::decode(*migration);
    return preferences;
}

} // namespace quendel
